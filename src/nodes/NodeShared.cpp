// Pieces several node types share: rotation block, editor icons, safe names, fade commands.
#include "nodes/NodeShared.h"

#include "core/Text.h"
#include "nodes/TNode_Model.h"
#include "render/RenderDevice.h"
#include "render/ShaderManager.h"
#include "scene/Node.h"
#include "scene/SceneFile.h"

#include <algorithm>
#include <cstring>

namespace voxra::nodeshared {

namespace {

constexpr const char* kRotationNames[9] = {"m11", "m12", "m13", "m21", "m22", "m23", "m31", "m32", "m33"};

float* RotationElement(Matrix& m, int i) { return &m.m[i / 3][i % 3]; }

// A duration of zero or below (or text that is no number) fades at once; this rate does it
// within a microsecond without an infinity reaching the level.
constexpr float kImmediateRate = 1.0e6f;

} // namespace

void WriteRotationBlock(XmlWriter& writer, const Matrix& rotation)
{
    Matrix copy = rotation;
    for (int i = 0; i < 9; ++i)
        writer.WriteFloat(5, kRotationNames[i], *RotationElement(copy, i));
}

void ReadRotationBlock(const TiXmlElement& properties, Matrix& rotation)
{
    for (int i = 0; i < 9; ++i)
        ReadFloat(properties, kRotationNames[i], *RotationElement(rotation, i));
}

void IconMesh::Load(const char* name) { mesh = GetMeshManager().LoadMesh(name, "Data/Editor/Meshes/"); }

void IconMesh::Rebuild(TNode& node, bool rotateBounds)
{
    Mesh* m = GetMeshManager().GetMesh(mesh.index);
    if (!m)
        return;
    m->SetScale(node.scale.x, node.scale.x, node.scale.x);
    m->SetRotationMatrix(&node.rotation.m[0][0]);
    m->SetPosition(node.position.x, node.position.y, node.position.z);
    node.world = m->world;
    const float box[6] = {m->boxMax.x, m->boxMin.x, m->boxMax.y, m->boxMin.y, m->boxMax.z, m->boxMin.z};
    if (rotateBounds)
        voxra::TransformBounds(box, node.rotation, node.bounds);
    else
        std::copy(box, box + 6, node.bounds);
    workBuffer.assign(m->objects.size() * 24, 0.0f);
    m->WorldBoxCorners(workBuffer.data(), workBuffer.size());
}

void IconMesh::Draw(const TNode& node) const
{
    Mesh* m = GetMeshManager().GetMesh(mesh.index);
    if (!m)
        return;
    // The mesh is shared by every node with this icon: place it for this one.
    m->world = node.world;
    m->AlphaRef = 100;
    GetShaderManager().SetShaders(nullptr, nullptr);
    m->Render();
    m->AlphaRef = 0;
}

bool IsPlainResourceName(const char* name)
{
    if (!name || !*name)
        return false;
    if (name[0] == '/' || name[0] == '\\' || (std::strlen(name) >= 2 && name[1] == ':'))
        return false;
    // ".." as a whole part, between any separators.
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - part == 2 && part[0] == '.' && part[1] == '.')
                return false;
            if (*p == '\0')
                break;
            part = p + 1;
        }
    }
    return true;
}

bool FadeCommand(const char* name, int count, const char* parameter, float minimumSeconds, bool& appearing,
                 float& fadeRate)
{
    bool appear = EqualsNoCase(name, "appear");
    if (!appear && !EqualsNoCase(name, "vanish"))
        return false;
    if (count < 1)
        return true;
    appearing = appear;
    char text[64];
    CopyName(text, parameter ? parameter : "");
    float seconds = ParseFloat(text);
    if (seconds < minimumSeconds)
        seconds = minimumSeconds;
    // Below a microsecond 1 / seconds could overflow to infinity.
    fadeRate = seconds > 1.0e-6f ? 1.0f / seconds : kImmediateRate;
    return true;
}

float FadeStep(float level, bool appearing, float seconds, float fadeRate)
{
    return appearing ? std::min(1.0f, level + seconds * fadeRate) : std::max(0.0f, level - seconds * fadeRate);
}

} // namespace voxra::nodeshared
