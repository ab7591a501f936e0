// The EMD mesh file: materials, a bind-pose skeleton and objects whose vertices carry several
// normal and texture-coordinate variants. Reading checks every count, index and offset against
// the bytes at hand; welding turns an object's (vertex, normal, coordinates) combinations into
// render vertices and 16-bit index lists.
#pragma once
#include "render/BufferPool.h"
#include "core/Math.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace voxra {

constexpr uint16_t kEmdVersion0300 = 0x0300;
constexpr uint16_t kEmdVersion0303 = 0x0303;
// Objects beyond this are not read; the rest of the file is ignored.
constexpr int kMaxEmdObjects = 9950;
// 16-bit indices reach this many render vertices per object.
constexpr uint32_t kMaxRenderVertices = 65536;

struct EmdMaterial {
    float ambient[3] = {};
    float diffuse[3] = {};
    float specular[3] = {};
    float unused = 0.0f;
    int32_t tileU = 1; // 1 = wrap, 0 = mirror
    int32_t tileV = 1;
    char texture[128] = "";
    char secondTexture[128] = ""; // the light map
};

struct EmdBone {
    char name[128] = "";
    int32_t parent = -1;
    Quaternion rotation;  // version 0x0303 only
    Vector3 position;     // model space
};

struct EmdWeight {
    int32_t bone = 0;
    float weight = 0.0f;
};

struct EmdVertex {
    Vector3 position;
    uint32_t weightCount = 0; // as stored; only the first four are kept
    EmdWeight weights[4];
    uint32_t normalStart = 0, normalCount = 0;  // into EmdObject::normals
    uint32_t uvStart[2] = {}, uvCount[2] = {};  // channels 0 and 1, into EmdObject::uvs
    uint32_t channelCount = 0;                  // as stored
};

struct EmdFaceGroup {
    int32_t material = -1;
    uint32_t faceCount = 0;
    uint32_t channelCount = 0; // as stored
    // Three entries per face. The coordinate lists are empty when the group lacks the channel;
    // -1 in a normal or coordinate list means none.
    std::vector<int32_t> vertexIndex, normalIndex, uvIndex[2];
};

struct EmdObject {
    char name[128] = "";
    std::vector<EmdVertex> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<EmdFaceGroup> groups;
};

struct EmdFile {
    uint16_t version = 0;
    std::vector<EmdMaterial> materials;
    std::vector<EmdBone> bones;
    std::vector<EmdObject> objects;
};

// False, with a short reason, for anything but a complete, consistent file.
bool ParseEmd(const uint8_t* data, size_t size, EmdFile& out, std::string* error = nullptr);

struct WeldedObject {
    std::vector<VertexSkinned> vertices;
    std::vector<std::vector<uint16_t>> groupIndices; // one list per face group, 3 per face
};

// False when the object needs more render vertices than 16-bit indices reach.
bool WeldEmdObject(const EmdObject& object, WeldedObject& out, std::string* error = nullptr);

} // namespace voxra
