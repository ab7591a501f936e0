// The billboards node: camera-facing textured squares at fixed points, drawn with one texture.
#pragma once
#include "core/Math.h"
#include "render/BufferPool.h"
#include "render/TextureManager.h"
#include "scene/NodeKit.h"

#include <vector>

namespace voxra {

class TNode_BillBoards;

class TNode_BillBoards_Desc final : public NodeType<TNode_BillBoards_Desc, TNode_BillBoards> {
public:
    TNode_BillBoards_Desc();
    // The kit copies TexName and init_overall_power; the squares, texture and fade state are
    // copied here, and the copy gets a vertex buffer of its own.
    TNode* Clone(const TNode& source) const override;
};

struct BillBoard {
    float x = 0.0f, y = 0.0f, z = 0.0f; // centre, world units
    float size = 1.0f;                  // edge length, world units
    float power = 1.0f;                 // the square's own strength
};

class TNode_BillBoards : public KitNode<TNode_BillBoards_Desc> {
public:
    void Init() override;
    void SaveProperties(XmlWriter& writer) override;
    void LoadProperties(const TiXmlElement& properties) override;
    void Update(float seconds) override;
    void Render() override;
    void Command(const char* name, int count, const char* parameter) override;
    void Start() override;
    void Stop() override;
    void PullEditorTransform() override;
    void PushEditorTransform() override;

    // The channel value a square is drawn with: power x level x 255, held to 0..255. (A power
    // above 1 asks for more light; wrapping the low 8 bits would give less, so it saturates.)
    static uint32_t ChannelValue(float power, float level);

    // Editor operations. A new square lies 7 units in front of the scene camera, size and power 1.
    void AddBillboard();
    void DeleteBillboard();
    // Wrap around the list; from no selection, Previous takes the last and Next the first.
    void SelectPrevious();
    void SelectNext();
    // The nearest square under the mouse (0..1, top-left origin) for the clip transform m (world
    // x view x projection), or -1. Each square is hit within `size` clip units of its centre.
    int PickBillboard(float mouseX, float mouseY, const Matrix& m) const;
    // Picks with the device's current transforms and selects what was hit (or nothing).
    void PickAt(float mouseX, float mouseY);
    void LoadBillboardTexture();
    // Makes the buffer fit the list (none for an empty list).
    void ResizeBuffer();
    // Squares written by the last Render.
    int LastDrawnCount() const { return lastDrawn; }

    std::vector<BillBoard> billboards;
    int vertexBuffer = -1;
    TextureRef texture;
    VertexLit quadTemplate[6] = {};
    bool appearing = true;
    float level = 1.0f;
    float fadeRate = 1.0f;
    float init_overall_power = 1.0f;
    int32_t selectedBillboard = -1;
    char TexName[128] = "particle.jpg";

private:
    int lastDrawn = 0;
};

} // namespace voxra
