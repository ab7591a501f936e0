// The process-wide table of every texture, render target and depth surface. Callers hold a
// TextureRef whose index names an entry; entries are shared by name and folder, never removed,
// and may be released and loaded again. Files come from disk or, with UseArchive, from the
// media archive; ".ifl" lists make animated textures.
#pragma once
#include "platform/Gfx.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace voxra {

namespace platform {
class Window;
}

struct TextureRef {
    char name[128] = "none";
    char folder[128] = "";
    int index = -1;
};

// Entry kinds.
enum TextureKind : int {
    TextureKindPlain = 0,        // loaded file or created texture
    TextureKindRenderTarget = 1,
    TextureKindDepth = 2,
    TextureKindAnimated = 6,
};

struct AnimatedFrame {
    float duration = 0.0f; // seconds
    TextureRef ref;
};

struct TextureEntry {
    platform::Texture* texture = nullptr;
    platform::Surface* surface = nullptr; // depth surface of a kind-2 entry
    char name[128] = "";
    char folder[128] = "";
    bool loaded = false;
    bool FromMemory = false;
    float time = 0.0f;
    std::vector<AnimatedFrame> frames;
    int width = 0, height = 0;
    int kind = TextureKindPlain;
    platform::Format format = platform::FMT_UNKNOWN;
    bool warned = false;  // a failure of this entry was reported already
    bool loading = false; // being loaded (guards lists that name themselves)
};

class TextureManager {
public:
    TextureManager() = default;
    ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // After every device creation or reset: window, size limit, fallback and DXT formats.
    void Init(platform::Format backBufferFormat, platform::Window* window);

    TextureRef LoadTexture(const char* name, const char* folder, bool share = true);
    // kind 0 (plain), 1 (render target) or 2 (depth surface).
    TextureRef CreateTexture(int width, int height, int kind, bool share = true);

    // Index -1 binds no texture; an index or stage out of range does nothing.
    void Bind(uint32_t stage, int index);
    // The entry's texture (the frame shown now for an animated one), or null.
    platform::Texture* CurrentTexture(int index) const;
    // With a reference the caller releases; null when there is none.
    platform::Surface* GetSurface(int index, uint32_t level);
    bool SetRenderTargets(int colorIndex, uint32_t colorLevel, int depthIndex, uint32_t depthLevel);
    void RestoreBackBuffer();

    void Animate(float seconds);

    void ReleaseTexture(int index);
    void ReleaseAll();
    void ReleaseRenderTargets();
    void RecreateRenderTargets();
    // Releases and forgets every entry and restores the flags (tests start from nothing;
    // indices held elsewhere become meaningless).
    void ResetForTests();

    int EntryCount() const { return int(entries.size()); }
    const TextureEntry* Entry(int index) const;
    // An animated entry's frame index for its current time, -1 when it has none.
    int CurrentFrame(int index) const;

    bool DxtAvailable = false;
    bool CompressionAllowed = true;
    bool Quiet = false;
    bool UseArchive = false;
    platform::Format dxtFormat = platform::FMT_UNKNOWN;
    platform::Format fallbackFormat = platform::FMT_R5G6B5;
    platform::Format backBufferFormat = platform::FMT_X8R8G8B8;
    uint32_t MaxTextureWidth = 0;
    TextureRef none;

private:
    TextureEntry* At(int index);
    int FindEntry(const char* name, const char* folder) const;
    int Append();
    // Fills entry `index` from folder + name: from the archive's bytes when given, else from disk.
    void LoadInto(int index, const char* name, const char* folder, platform::Format format,
                  const std::vector<uint8_t>* archived);
    void LoadAnimatedList(int index, const char* folder, const std::vector<uint8_t>& text);
    platform::HRESULT CreateObjects(TextureEntry& entry);
    void Warn(TextureEntry& entry, const char* name, bool outOfMemory);

    std::vector<std::unique_ptr<TextureEntry>> entries;
    platform::Window* window = nullptr;
    platform::Surface* savedBackBuffer = nullptr;
    platform::Surface* savedDepth = nullptr;
    platform::Surface* takenColor = nullptr;
    platform::Surface* takenDepth = nullptr;
    bool targetsSaved = false;
};

// The process's texture table.
TextureManager& GetTextureManager();

} // namespace voxra
