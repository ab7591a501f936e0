// The Model node: its descriptor, scene-file properties, fades, bounds and drawing.
#include "nodes/TNode_Model.h"

#include "core/Text.h"
#include "render/RenderDevice.h"
#include "scene/EditedTransform.h"
#include "scene/Scene.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace voxra {

namespace {

// The rotation block's element names, row by row.
constexpr const char* kRotationNames[3][3] = {{"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}};

// Eight box corners of three floats each: the per-object layout that WorldBoxCorners fills in
// workBuffer.
constexpr size_t kCornerFloatsPerObject = 24;
// Command parameters are read up to this many characters.
constexpr size_t kMaxParameter = 63;

// NaN fails the first test and gives 0. For example, 1.5 gives 1, -0.2 gives 0 and 0.4 stays 0.4.
float Clamp01(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }

} // namespace

// Each bit of c picks max or min on one axis: bit 0 for x, bit 1 for y, bit 2 for z. So c = 5
// (binary 101) takes box[1] (min x), box[2] (max y) and box[5] (min z). The output keeps the
// input's max/min order.
void TransformBounds(const float box[6], const Matrix& m, float out[6])
{
    Vector3 mn, mx;
    for (int c = 0; c < 8; ++c) {
        Vector3 corner{box[(c & 1) ? 1 : 0], box[(c & 2) ? 3 : 2], box[(c & 4) ? 5 : 4]};
        Vector3 p = Vec3TransformCoord(corner, m);
        // Seeding from corner 0 means the result never depends on the starting values of mn and
        // mx.
        mn = c == 0 ? p : Vec3Minimize(mn, p);
        mx = c == 0 ? p : Vec3Maximize(mx, p);
    }
    out[0] = mx.x;
    out[1] = mn.x;
    out[2] = mx.y;
    out[3] = mn.y;
    out[4] = mx.z;
    out[5] = mn.z;
}

TNode_Model_Desc::TNode_Model_Desc()
    : NodeType({.typeName = "Model",
          .listKind = kListGeomObj,
          .category = "Geometry",
          .label = "Model",
          .guiFile = "Data\\Editor\\Node GUI\\Model_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = true,
          .hasPosition = true,
          .hasScale = true,
          .drawPriority = DrawPriority::Objects,
          .typeGroup = GroupName::Model})
{
}

// Returns null when the source is not a model. The copy shares the source's MeshRef, but loads its
// own graph through SetAnimGraphFile instead of sharing the unique_ptr. If that load fails, the
// copy keeps the name and has no graph. The copy's box corners start empty until an Update
// rebuilds them.
TNode* TNode_Model_Desc::Clone(const TNode& source) const
{
    const auto* from = dynamic_cast<const TNode_Model*>(&source);
    if (!from)
        return nullptr;
    auto* copy = static_cast<TNode_Model*>(Create());
    CopyNodeBase(source, *copy);
    copy->mesh = from->mesh;
    CopyName(copy->FileName, from->FileName);
    copy->UseLightMap = from->UseLightMap;
    copy->R = from->R;
    copy->G = from->G;
    copy->B = from->B;
    copy->Alpha = from->Alpha;
    copy->AlphaRef = from->AlphaRef;
    copy->fadeRate = from->fadeRate;
    copy->appearing = from->appearing;
    copy->savedAlpha = from->savedAlpha;
    copy->workBuffer.clear();
    copy->SetAnimGraphFile(from->AnimGraphName);
    // Update rebuilds on each call while this is above zero, so the copy rebuilds on its first two
    // Updates.
    copy->dirtyCount = 2;
    return copy;
}

TNode_Model::~TNode_Model() = default;

PropertyList TNode_Model::PanelBindings()
{
    static const PropertyDef bindings[] = {
        Prop<&TNode_Model::FileName>("FileName", "ID_EMD_EMD"),
        Prop<&TNode_Model::AnimGraphName>("AnimGraphName", "ID_EMD_ESA"),
        Prop<&TNode_Model::R>("R", "IDEMD_R"),
        Prop<&TNode_Model::G>("G", "IDEMD_G"),
        Prop<&TNode_Model::B>("B", "IDEMD_B"),
        Prop<&TNode_Model::Alpha>("Alpha", "IDEMD_Alpha"),
        Prop<&TNode_Model::AlphaRef>("AlphaRef", "IDEMD_AlphaRef"),
        Prop<&TNode_Model::UseLightMap>("UseLightMap", "ID_EMD_LightMap"),
    };
    return bindings;
}

// The node starts on the editor placeholder mesh from its own folder, not kModelFolder. Setting
// savedAlpha to Alpha means a Stop before any Start restores 1.
void TNode_Model::Init()
{
    KitNode::Init();
    AnimGraphName[0] = 0;
    animGraph.reset();
    R = G = B = Alpha = 1.0f;
    UseLightMap = false;
    mesh = GetMeshManager().LoadMesh(kPlaceholderMesh, kPlaceholderMeshFolder);
    CopyName(FileName, mesh.name);
    dirtyCount = 2;
    workBuffer.clear();
    if (Mesh* m = GetMesh())
        workBuffer.assign(m->objects.size() * kCornerFloatsPerObject, 0.0f);
    fadeRate = 1.0f;
    appearing = true;
    AlphaRef = 0.1f;
    savedAlpha = Alpha;
}

Mesh* TNode_Model::GetMesh() const { return GetMeshManager().GetMesh(mesh.index); }

void TNode_Model::SetMeshFile(const char* fileName)
{
    // A null name loads as "". If the mesh fails to load, the box-corner buffer shrinks to
    // nothing.
    mesh = GetMeshManager().LoadMesh(fileName ? fileName : "", kModelFolder);
    CopyName(FileName, mesh.name);
    Mesh* m = GetMesh();
    workBuffer.assign(m ? m->objects.size() * kCornerFloatsPerObject : 0, 0.0f);
    // max keeps a larger pending rebuild count instead of lowering it.
    dirtyCount = std::max(dirtyCount, 2);
}

bool TNode_Model::SetAnimGraphFile(const char* fileName)
{
    // The name is stored and the old graph dropped before loading. A failed load therefore leaves
    // no graph but keeps the name.
    CopyName(AnimGraphName, fileName ? fileName : "");
    animGraph.reset();
    if (!AnimGraphName[0])
        return true;
    auto graph = std::make_unique<TAnimGraph>();
    graph->Reset();
    if (!GetAnimGraphCache().LoadAnimGraph(AnimGraphName, kModelFolder, *graph))
        return false;
    animGraph = std::move(graph);
    if (Mesh* m = GetMesh()) {
        // Hands the graph the mesh's bind pose; Render attaches it again before each draw.
        m->AttachAnimGraph(animGraph.get());
        m->AttachAnimGraph(nullptr);
    }
    return true;
}

// Writes the rotation's nine elements row by row, then mesh.name rather than the FileName mirror,
// then the graph name, colour, alphas and switch. LoadProperties reads them back in this order.
void TNode_Model::SaveProperties(XmlWriter& writer)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            writer.WriteFloat(5, kRotationNames[r][c], rotation.m[r][c]);
    writer.WriteText(5, "FileName", mesh.name);
    writer.WriteText(5, "AnimGraphName", AnimGraphName);
    writer.WriteFloat(5, "R", R);
    writer.WriteFloat(5, "G", G);
    writer.WriteFloat(5, "B", B);
    writer.WriteFloat(5, "Alpha", Alpha);
    writer.WriteFloat(5, "AlphaRef", AlphaRef);
    writer.WriteBool(5, "UseLightMap", UseLightMap);
}

void TNode_Model::LoadProperties(const TiXmlElement& properties)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            ReadFloat(properties, kRotationNames[r][c], rotation.m[r][c]);
    // The graph is read only together with a mesh file, and after SetMeshFile, so SetAnimGraphFile
    // attaches it to the new mesh. An empty or absent graph name leaves any current graph in
    // place.
    if (const char* fileName = FindVal(properties, "FileName")) {
        SetMeshFile(fileName);
        char graphName[sizeof AnimGraphName] = "";
        if (ReadText(properties, "AnimGraphName", graphName) && graphName[0])
            SetAnimGraphFile(graphName);
    }
    ReadFloat(properties, "R", R);
    ReadFloat(properties, "G", G);
    ReadFloat(properties, "B", B);
    ReadFloat(properties, "Alpha", Alpha);
    ReadFloat(properties, "AlphaRef", AlphaRef);
    int32_t lightMap = 0;
    // Only exactly 1 switches the light map on.
    UseLightMap = ReadInt(properties, "UseLightMap", lightMap) && lightMap == 1;
}

// Does nothing without a mesh. Only scale.x is used, as a uniform scale.
void TNode_Model::Rebuild()
{
    Mesh* m = GetMesh();
    if (!m)
        return;
    m->SetScale(scale.x, scale.x, scale.x);
    m->SetRotationMatrix(rotation.Data());
    m->SetPosition(position.x, position.y, position.z);
    world = m->world;
    const float box[6] = {m->boxMax.x, m->boxMin.x, m->boxMax.y, m->boxMin.y, m->boxMax.z, m->boxMin.z};
    // Only the rotation is applied here. Bounds stay free of scale and position, unlike world and
    // the box corners.
    TransformBounds(box, rotation, bounds);
    // Resized because a newly loaded mesh may have a different object count.
    workBuffer.resize(m->objects.size() * kCornerFloatsPerObject);
    m->WorldBoxCorners(workBuffer.data(), workBuffer.size());
}

// Fades and graph time use the same clamped seconds. Alpha moves only while the scene runs, but
// the graph advances in the editor too.
void TNode_Model::Update(float seconds)
{
    if (!GetMesh()) {
        // Nothing to place or draw; the dirty count still runs down as every node's does, and
        // loading a mesh raises it again.
        TNode::Update(seconds);
        return;
    }
    // Catches NaN and negative frame times as well as zero.
    if (!(seconds > 0.0f))
        seconds = 0.0f;
    if (dirtyCount > 0) {
        --dirtyCount;
        Rebuild();
    }
    if (IsSceneRunning()) {
        // For example, vanish over 2 s sets fadeRate to 0.5. A 0.1 s frame then lowers Alpha by
        // 0.05, taking it from 1 to 0 in 2 s.
        float step = seconds * fadeRate;
        Alpha = appearing ? std::min(1.0f, Alpha + step) : std::max(0.0f, Alpha - step);
        // A value that was never a number (none is read from files, but a panel may set one)
        // must not stay one.
        if (!std::isfinite(Alpha))
            Alpha = appearing ? 1.0f : 0.0f;
    }
    if (animGraph)
        animGraph->Update(seconds);
}

bool TNode_Model::RenderWithShader(const char* shaderBaseName, const Matrix& worldMatrix,
                                   const ShaderConstants& constants)
{
    Mesh* m = GetMesh();
    RenderDevice& device = GetRenderDevice();
    if (!m || !device.HasDevice())
        return false;
    // The fields are only sanitised for this draw; Alpha and AlphaRef themselves stay unchanged.
    float alpha = std::isfinite(Alpha) ? Clamp01(Alpha) : 1.0f;
    float ref = std::isfinite(AlphaRef) ? Clamp01(AlphaRef) : 0.1f;
    // The byte reference: 0.1 gives int(25.5) = 25.
    m->AlphaRef = int(ref * 255.0f);
    m->world = worldMatrix;
    m->UseSecondTexture = UseLightMap;
    m->AttachAnimGraph(animGraph.get());
    // Blending is switched on only for a translucent draw.
    if (alpha < 1.0f) {
        m->AlphaBlend = true;
        m->CustomAlpha = true;
    }

    ShaderManager& shaders = GetShaderManager();
    char name[128];
    // Copied into a local buffer because AnimatedShaderName rewrites it in place.
    CopyName(name, shaderBaseName ? shaderBaseName : "");
    m->AnimatedShaderName(name);
    VertexShaderRef vertex = shaders.FindVertexShader(name);
    // Each shader falls back to the base name when the rewritten name is not found.
    if (vertex.index < 0)
        vertex = shaders.FindVertexShader(shaderBaseName);
    PixelShaderRef pixel = shaders.FindPixelShader(name);
    if (pixel.index < 0)
        pixel = shaders.FindPixelShader(shaderBaseName);
    shaders.SetVector(vertex, "Color", Vector4{R, G, B, alpha});
    // Row-vector order: world, then view, then projection.
    shaders.SetMatrix(vertex, "matWorldViewProj", worldMatrix * device.GetView() * device.GetProjection());
    // The callback runs after Color and matWorldViewProj are set, so it can overwrite them.
    if (constants)
        constants(shaders, vertex, pixel);
    shaders.SetShaders(&vertex, &pixel);
    m->Render();
    shaders.SetShaders(nullptr, nullptr);

    // The mesh is shared by every model of this file.
    m->UseTextures = true;
    // These are set to fixed values, not to the values the mesh held before the call.
    m->UseSecondTexture = true;
    m->AlphaBlend = false;
    m->CustomAlpha = false;
    m->AttachAnimGraph(nullptr);
    return true;
}

// Draws at the world matrix from the last rebuild; the success flag is dropped.
void TNode_Model::Render() { RenderWithShader("Simple", world); }

void TNode_Model::Command(const char* name, int count, const char* parameter)
{
    bool appear = EqualsNoCase(name, "appear");
    if (!appear && !EqualsNoCase(name, "vanish")) {
        TNode::Command(name, count, parameter);
        return;
    }
    // A count below 1 changes neither the direction nor the rate.
    if (count < 1)
        return;
    appearing = appear;
    std::string text(parameter ? parameter : "");
    if (text.size() > kMaxParameter)
        text.resize(kMaxParameter);
    // For example, "2" gives fadeRate 0.5, while "0" becomes 0.01 s, a rate of 100 per second.
    float seconds = ParseFloat(text.c_str());
    // A fade of 0, a negative time or no number at all becomes the shortest fade.
    if (!(seconds >= kMinModelFadeTime))
        seconds = kMinModelFadeTime;
    fadeRate = 1.0f / seconds;
}

// Start records the alpha, and Stop puts it back, undoing any fade made while the scene ran.
void TNode_Model::Start() { savedAlpha = Alpha; }

void TNode_Model::Stop()
{
    Alpha = savedAlpha;
    SetVisible(true);
}

// Frees the buffer's capacity and the graph before the base release.
void TNode_Model::Release()
{
    workBuffer.clear();
    workBuffer.shrink_to_fit();
    animGraph.reset();
    KitNode::Release();
}

// Only scale.x is taken. Update(0) then rebuilds at once without advancing fade or graph time.
void TNode_Model::PullEditorTransform()
{
    if (!editContext)
        return;
    position = editContext->position;
    rotation = editContext->rotation;
    scale.x = editContext->scale.x;
    dirtyCount = 1;
    Update(0.0f);
}

// Writes the whole scale vector back, although Rebuild uses only x.
void TNode_Model::PushEditorTransform()
{
    if (!editContext)
        return;
    editContext->position = position;
    editContext->rotation = rotation;
    editContext->scale = scale;
}

} // namespace voxra
