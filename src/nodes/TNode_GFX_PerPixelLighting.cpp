// The DynamicLghting modifier: its descriptor record, the model it takes over, and the three
// additive shader passes that light that model with the scene's light nodes.
#include "nodes/TNode_GFX_PerPixelLighting.h"

#include "core/Text.h"
#include "nodes/TNode_AmbientLight.h"
#include "nodes/TNode_DirectionLight.h"
#include "nodes/TNode_Model.h"
#include "nodes/TNode_PointLight.h"
#include "render/Mesh.h"
#include "render/RenderDevice.h"
#include "render/ShaderManager.h"
#include "render/TextureManager.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace voxra {

using namespace platform;

namespace {

// The colour a model is drawn with when the scene has no ambient light.
constexpr float kFallbackGrey = 0.15f;

template <class Light> std::vector<Light*> Members(const char* group)
{
    std::vector<Light*> lights;
    if (TypeGroup* g = FindTypeGroup(group))
        for (TNode* node : g->members)
            if (auto* light = dynamic_cast<Light*>(node))
                lights.push_back(light);
    return lights;
}

// A pass's shader pair: the vertex shader's skinning variant when the mesh has a graph.
struct PassShaders {
    VertexShaderRef vertex;
    PixelShaderRef pixel;

    PassShaders(const char* name, const Mesh& mesh)
    {
        ShaderManager& shaders = GetShaderManager();
        char vertexName[128];
        CopyName(vertexName, name);
        mesh.AnimatedShaderName(vertexName);
        vertex = shaders.FindVertexShader(vertexName);
        pixel = shaders.FindPixelShader(name);
    }
    // Either stage may declare a constant; each takes it if it has it.
    void Set(const char* constant, const Vector4& value) const
    {
        ShaderManager& shaders = GetShaderManager();
        shaders.SetVector(vertex, constant, value);
        shaders.SetVector(pixel, constant, value);
    }
    void Set(const char* constant, float value) const
    {
        ShaderManager& shaders = GetShaderManager();
        shaders.SetFloat(vertex, constant, value);
        shaders.SetFloatArray(pixel, constant, &value, 1);
    }
    void Set(const char* constant, const Matrix& value) const { GetShaderManager().SetMatrix(vertex, constant, value); }
    void Bind() const { GetShaderManager().SetShaders(&vertex, &pixel); }
};

// The model node's mesh, placement, pose and colour; false when its mesh did not load. The
// model's UseLightMap is left alone: the passes bind the second texture on the mesh itself, so
// what the model saves never depends on having been drawn.
bool DescribeLitModel(TNode_Model& model, LitModel& lit)
{
    lit.mesh = model.GetMesh();
    if (!lit.mesh)
        return false;
    auto unit = [](float v, float otherwise) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : otherwise; };
    lit.world = model.GetWorld();
    lit.color = {model.R, model.G, model.B, unit(model.Alpha, 1.0f)};
    lit.animGraph = model.GetAnimGraph();
    lit.alphaRef = int(unit(model.AlphaRef, 0.1f) * 255.0f);
    return true;
}

void EndPass()
{
    GetShaderManager().SetShaders(nullptr, nullptr);
    TextureManager& textures = GetTextureManager();
    textures.Bind(2, -1);
    textures.Bind(3, -1);
}

} // namespace

TNode_GFX_PerPixelLighting_Desc::TNode_GFX_PerPixelLighting_Desc()
    : GfxType({.typeName = "DynamicLghting",
               .guiFile = "Data\\Editor\\Node GUI\\GFX_PerPixelLight_GUI.txt",
               .drawPriority = DrawPriority::Lighting})
{
    AddAttachableType("Model");
}

void TNode_GFX_PerPixelLighting::AttachTo(TNode& node)
{
    KitGfx::AttachTo(node);
    // The model is drawn through this modifier, so its own entry must be skipped.
    node.drawnByModifier = true;
}

void TNode_GFX_PerPixelLighting::Release()
{
    KitGfx::Release();
    if (owner) {
        owner->drawnByModifier = false;
    }
}

int DrawLitModel(const LitModel& model)
{
    if (!model.mesh)
        return 0;
    Mesh& mesh = *model.mesh;
    RenderDevice& device = GetRenderDevice();
    const Matrix wvp = model.world * device.GetView() * device.GetProjection();
    const float alpha = model.color.w;
    int draws = 0;

    const bool savedSecond = mesh.UseSecondTexture, savedBlend = mesh.AlphaBlend, savedCustom = mesh.CustomAlpha;
    const int savedAlphaRef = mesh.AlphaRef;
    mesh.AlphaRef = model.alphaRef;
    const Matrix savedWorld = mesh.world;
    mesh.world = model.world;
    mesh.UseSecondTexture = true;
    mesh.AttachAnimGraph(model.animGraph);

    // Ambient: the first draw lays the model down, later ones add to it.
    {
        PassShaders pass("Phong_Amb", mesh);
        device.SetRenderState(RS_SRCBLEND, BLEND_ONE);
        device.SetRenderState(RS_DESTBLEND, BLEND_ONE);
        pass.Set("matWorldViewProj", wvp);
        pass.Set("Color", model.color);
        pass.Bind();
        std::vector<TNode_AmbientLight*> ambient = Members<TNode_AmbientLight>(GroupName::AmbientLight);
        // An ambient group that exists but is empty (its lights deleted) falls back too, so the
        // model never vanishes.
        if (ambient.empty()) {
            mesh.AlphaBlend = mesh.CustomAlpha = true;
            pass.Set("vColor", Vector4{kFallbackGrey, kFallbackGrey, kFallbackGrey, alpha});
            mesh.Render();
            ++draws;
        }
        for (size_t i = 0; i < ambient.size(); ++i) {
            mesh.AlphaBlend = i > 0 || alpha < 1.0f;
            mesh.CustomAlpha = i == 0 && alpha < 1.0f;
            pass.Set("vColor", Vector4{ambient[i]->R, ambient[i]->G, ambient[i]->B, alpha});
            mesh.Render();
            ++draws;
        }
        mesh.CustomAlpha = false;
        EndPass();
    }

    const Vector4 eye{SceneCamera.xc, SceneCamera.yc, SceneCamera.zc, 1.0f};
    std::vector<TNode_DirectionLight*> directional = Members<TNode_DirectionLight>(GroupName::DirectionLight);
    if (!directional.empty()) {
        PassShaders pass("Phong_Dir", mesh);
        pass.Set("matWorldViewProj", wvp);
        pass.Set("matWorld", model.world);
        pass.Set("vecEye", eye);
        pass.Set("Color", model.color);
        pass.Bind();
        mesh.AlphaBlend = true;
        for (TNode_DirectionLight* light : directional) {
            Vector3 d = light->Direction();
            pass.Set("vecLightDir", Vector4{d.x, d.y, d.z, 0.0f});
            pass.Set("vColor", Vector4{light->R, light->G, light->B, 1.0f});
            mesh.Render();
            ++draws;
        }
        mesh.AlphaBlend = false;
        EndPass();
    }

    std::vector<TNode_PointLight*> points = Members<TNode_PointLight>(GroupName::PointLight);
    if (!points.empty()) {
        PassShaders pass("Phong_PtL", mesh);
        uint32_t savedCull = device.GetRenderState(RS_CULLMODE);
        device.SetRenderState(RS_CULLMODE, CULL_CCW);
        pass.Set("matWorldViewProj", wvp);
        pass.Set("matWorld", model.world);
        pass.Set("vecEye", eye);
        pass.Set("Color", model.color);
        pass.Bind();
        mesh.AlphaBlend = true;
        for (TNode_PointLight* light : points) {
            pass.Set("vecLight", Vector4{light->position.x, light->position.y, light->position.z, 0.0f});
            pass.Set("fLightRange", light->Radius);
            pass.Set("vColor", Vector4{light->R, light->G, light->B, 1.0f});
            mesh.Render();
            ++draws;
        }
        mesh.AlphaBlend = false;
        EndPass();
        device.SetRenderState(RS_CULLMODE, savedCull);
    }

    mesh.UseSecondTexture = savedSecond;
    mesh.AlphaBlend = savedBlend;
    mesh.CustomAlpha = savedCustom;
    mesh.AlphaRef = savedAlphaRef;
    mesh.world = savedWorld;
    mesh.AttachAnimGraph(nullptr);
    return draws;
}

void TNode_GFX_PerPixelLighting::Render()
{
    auto* model = dynamic_cast<TNode_Model*>(owner);
    if (!model)
        return;
    LitModel lit;
    if (!DescribeLitModel(*model, lit))
        return;
    DrawLitModel(lit);
}

} // namespace voxra
