// The model node: one EMD mesh placed in the scene, static or driven by an animation graph, with
// a colour, an alpha that fades on the "appear" and "vanish" commands, bounds for the editor and
// drawing with the "Simple" shader pair (its skinning variant for animated models). Other node
// types (lights, emitters) reach the mesh, pose, world matrix and bounds through the public
// part below, and draw a model with their own shaders through RenderWithShader.
#pragma once
#include "anim/AnimGraph.h"
#include "render/Mesh.h"
#include "render/ShaderManager.h"
#include "scene/NodeKit.h"

#include <functional>
#include <memory>
#include <vector>

namespace voxra {

class TNode_Model;

// Where model meshes and graphs are looked up, and the editor's placeholder mesh.
inline constexpr const char* kModelFolder = "Data/Meshes/";
inline constexpr const char* kPlaceholderMeshFolder = "Data/Editor/Meshes/";
inline constexpr const char* kPlaceholderMesh = "Sphere.EMD";
// The shortest fade a command can ask for, in seconds (as the Fade node clamps).
constexpr float kMinModelFadeTime = 0.01f;

class TNode_Model_Desc final : public NodeType<TNode_Model_Desc, TNode_Model> {
public:
    TNode_Model_Desc();
    // Copies every field, then gives the copy its own box-corner buffer and its own graph.
    TNode* Clone(const TNode& source) const override;
};

class TNode_Model : public KitNode<TNode_Model_Desc> {
public:
    ~TNode_Model() override;

    void Init() override;
    void SaveProperties(XmlWriter& writer) override;
    void LoadProperties(const TiXmlElement& properties) override;
    void Update(float seconds) override;
    void Render() override;
    // "appear" / "vanish" (any case; count >= 1; parameter: fade time in seconds); others go to
    // the base.
    void Command(const char* name, int count, const char* parameter) override;
    void Start() override;
    void Stop() override;
    void Release() override;
    void PullEditorTransform() override;
    void PushEditorTransform() override;

    // ---- what other node types and the editor use; names kept stable

    // The mesh in MeshManager, or null when it did not load.
    Mesh* GetMesh() const;
    // The owned graph, or null for a static model.
    TAnimGraph* GetAnimGraph() const { return animGraph.get(); }
    // Scale about the mesh's box centre, rotation, position: valid after the first Update.
    const Matrix& GetWorld() const { return world; }
    // 24 floats (8 corners) per mesh object, in world space, from the last rebuild.
    const std::vector<float>& GetBoxCorners() const { return workBuffer; }
    // Loads a mesh file from kModelFolder (the scene file, the panel); the name is kept even
    // when the file does not load, so the scene saves what it was given.
    void SetMeshFile(const char* fileName);
    // Replaces the graph by the file of this name in kModelFolder; "" removes it. False when a
    // named graph does not load (the node then has none, the name is kept).
    bool SetAnimGraphFile(const char* fileName);
    // Recomputes world, bounds and box corners now (editor buttons; Update does it while dirty).
    void Rebuild();

    // Sets shader constants beyond "Color" and "matWorldViewProj" before the draw.
    using ShaderConstants =
        std::function<void(ShaderManager& shaders, const VertexShaderRef& vertex, const PixelShaderRef& pixel)>;
    // Draws the mesh with the shader pair of this base name ("Simple", "Phong_Dir"...); with a
    // graph the vertex shader is the skinning variant "<name>_Anim" (when it exists) and the
    // pose is uploaded as "Bones". The node's colour, alpha, alpha reference and light-map
    // switch apply; the shared mesh's switches are put back afterwards. False when nothing
    // could be drawn (no mesh, no device).
    bool RenderWithShader(const char* shaderBaseName, const Matrix& worldMatrix, const ShaderConstants& constants = {});

    // The editor panel's bindings ("IDD_EMD"), for the panel step: sliders, check box and the
    // two file names. Not written through the property table: the scene file's order puts the
    // rotation block and file names first, which SaveProperties writes by hand.
    static PropertyList PanelBindings();

    MeshRef mesh;
    char AnimGraphName[128] = "";
    std::unique_ptr<TAnimGraph> animGraph;
    bool UseLightMap = false;
    std::vector<float> workBuffer;
    float R = 1.0f, G = 1.0f, B = 1.0f, Alpha = 1.0f;
    float AlphaRef = 0.1f;
    float fadeRate = 1.0f; // Alpha per second
    bool appearing = true;
    float savedAlpha = 1.0f;
    // Mirror of the mesh file name for the panel's text binding.
    char FileName[128] = "";
};

// The box of `box` (max x, min x, max y, min y, max z, min z) after its eight corners go through
// `m` as row vectors.
void TransformBounds(const float box[6], const Matrix& m, float out[6]);

} // namespace voxra
