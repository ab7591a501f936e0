// Where the skin's quads go. The device batcher keeps a frame's quads on the CPU, grouped by
// texture between barriers, and draws them after one upload, so a frame of GUI costs a few
// draws instead of one per quad. Tests put a recording sink in its place.
#pragma once
#include <cstdint>
#include <vector>

namespace voxra {

struct GuiQuad {
    float x = 0, y = 0, w = 0, h = 0;      // screen units
    uint32_t colors[4] = {};               // top left, top right, bottom left, bottom right
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

class GuiQuadSink {
public:
    virtual ~GuiQuadSink() = default;
    // texture: a texture-manager index, -1 for none.
    virtual void AddQuad(int texture, const GuiQuad& quad) = 0;
    // Everything added before is drawn before anything added after.
    virtual void Barrier() = 0;
};

// Within a stretch between barriers quads are grouped by texture in the order the textures
// were first used; the toolkit draws skin and text (two textures) in a stretch and puts a
// barrier around whatever must keep its place (images, an open combo list, each window).
class GuiBatcher : public GuiQuadSink {
public:
    ~GuiBatcher() override;
    static constexpr uint32_t kMaxQuads = 65536;
    // The vertex buffer (after the device exists), grown when a frame needs more. False when it
    // cannot be made.
    bool Create(uint32_t quads = 2048);
    void Begin();
    void AddQuad(int texture, const GuiQuad& quad) override;
    void Barrier() override;
    // Uploads the frame once and issues its draws; returns the draw calls.
    int End();

    int LastDrawCalls() const { return lastDrawCalls; }
    int LastQuads() const { return lastQuads; }
    uint32_t Capacity() const { return capacity; }

private:
    struct Bucket {
        int texture;
        std::vector<GuiQuad> quads;
    };
    struct Draw {
        int texture;
        uint32_t firstQuad, quads;
    };
    std::vector<Bucket> open;     // buckets of the current stretch, in first-use order
    std::vector<GuiQuad> frame;   // the frame's quads in draw order
    std::vector<Draw> draws;
    int buffer = -1;
    uint32_t capacity = 0;
    int lastDrawCalls = 0;
    int lastQuads = 0;
};

} // namespace voxra
