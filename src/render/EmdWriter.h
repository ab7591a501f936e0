// Writing EMD files from code: test fixtures and the simple shapes the editors use as markers
// (a quad, a box, a sphere). Everything the format can hold is written as given, including
// more than four weights per vertex and any number of coordinate channels.
#pragma once
#include "render/EmdFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace voxra {

struct EmdWriteVertex {
    Vector3 position;
    std::vector<EmdWeight> weights;
    std::vector<Vector3> normals;
    std::vector<std::vector<Vector2>> channels; // per channel, its coordinate variants
};

struct EmdWriteGroup {
    int32_t material = 0;
    std::vector<int32_t> vertexIndex;              // 3 per face
    std::vector<int32_t> normalIndex;              // 3 per face
    std::vector<std::vector<int32_t>> channelIndex; // per channel, 3 per face
};

struct EmdWriteObject {
    std::string name;
    std::vector<EmdWriteVertex> vertices;
    std::vector<EmdWriteGroup> groups;
};

struct EmdDocument {
    uint16_t version = kEmdVersion0303;
    std::vector<EmdMaterial> materials;
    std::vector<EmdBone> bones;
    std::vector<EmdWriteObject> objects;
};

std::vector<uint8_t> WriteEmd(const EmdDocument& document);
bool WriteEmdFile(const std::string& path, const EmdDocument& document);

// A white material with one texture (may be empty), wrapping in both directions.
EmdMaterial MakeEmdMaterial(const char* texture, const char* secondTexture = "");

// Shapes centred on the origin, one object and one material each, coordinates 0..1 per face.
// A quad in the x-y plane facing -z (two triangles, four vertices).
EmdDocument MakeQuadEmd(float width, float height, const char* texture);
// A box whose corners carry one normal per face (hard edges: 24 render vertices).
EmdDocument MakeBoxEmd(float sizeX, float sizeY, float sizeZ, const char* texture);
// A sphere of latitude bands and longitude sectors with smooth normals.
EmdDocument MakeSphereEmd(float radius, int bands, int sectors, const char* texture);

} // namespace voxra
