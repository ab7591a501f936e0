// Texture table: loading and sharing, animated lists, created textures and render targets.
#include "render/TextureManager.h"
#include "core/Text.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "render/RenderDevice.h"
#include "render/ResourcePath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace voxra {

using namespace platform;

namespace {

// Stages 0 to 7 are accepted; Bind ignores any higher stage.
constexpr uint32_t kMaxStage = 7;
// A list longer than this is cut: every frame costs a table search, and no real animation
// comes near it.
constexpr size_t kMaxAnimatedFrames = 10000;

// A null name, an empty name and the literal "none" all mean no texture. LoadTexture returns index
// -1 for them without adding an entry.
bool IsNone(const char* name) { return !name || !*name || std::strcmp(name, "none") == 0; }

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Frame lists are read as pairs of whitespace-delimited words, name then duration: the text
// editors' layout (one pair a line, CR LF) and any other spacing read alike, and the last
// line needs no line end. Parsing never leaves the block.
struct ListReader {
    // This holds a reference to the caller's bytes, so a reader must not outlive them.
    const std::vector<uint8_t>& text;
    size_t pos = 0;
    bool Next(std::string& word)
    {
        word.clear();
        while (pos < text.size() && IsSpace(text[pos]))
            ++pos;
        while (pos < text.size() && !IsSpace(text[pos]) && text[pos] != 0)
            word.push_back(char(text[pos++]));
        // A NUL byte ends the whole list. pos jumps to the end, so no byte after it is read.
        if (pos < text.size() && text[pos] == 0)
            pos = text.size();
        return !word.empty();
    }
};

// Durations that are not a plain non-negative number count as 0, so a list can never make
// the play position run backwards or turn into NaN.
float ParseDuration(const std::string& word)
{
    char* end = nullptr;
    float value = std::strtof(word.c_str(), &end);
    // Examples: "abc" parses nothing and gives 0, "-2" gives 0, "inf" gives 0, and "0.5s" gives
    // 0.5 because strtof stops at 's'.
    if (end == word.c_str() || !std::isfinite(value) || value < 0.0f)
        return 0.0f;
    return value;
}

} // namespace

TextureManager& GetTextureManager()
{
    // Never destroyed: textures may outlive the graphics library's own teardown at exit.
    static TextureManager* manager = new TextureManager();
    return *manager;
}

TextureManager::~TextureManager() { ReleaseAll(); }

// This must run before any load, because LoadTexture uses the formats chosen here.
void TextureManager::Init(Format bbFormat, Window* w)
{
    RenderDevice& device = GetRenderDevice();
    window = w;
    MaxTextureWidth = device.MaxTextureWidth();
    backBufferFormat = bbFormat;
    // The 16-bit fallbackFormat is used when a load at full size fails.
    fallbackFormat = device.SupportsTextureFormat(bbFormat, FMT_A1R5G5B5) ? FMT_A1R5G5B5 : FMT_R5G6B5;
    DxtAvailable = false;
    dxtFormat = FMT_UNKNOWN;
    const Format candidates[] = {Format(MakeFourCC('D', 'X', 'T', '4')), FMT_DXT5, FMT_DXT1,
                                 Format(MakeFourCC('D', 'X', 'T', '2')), FMT_DXT3};
    // The candidates are tried in order. The first one the device supports becomes the format for
    // every compressed load.
    for (Format f : candidates) {
        if (device.SupportsTextureFormat(bbFormat, f)) {
            dxtFormat = f;
            DxtAvailable = true;
            break;
        }
    }
}

TextureEntry* TextureManager::At(int index)
{
    // At and Entry both return null for any index out of range, -1 included.
    return index >= 0 && index < int(entries.size()) ? entries[size_t(index)].get() : nullptr;
}

const TextureEntry* TextureManager::Entry(int index) const
{
    return index >= 0 && index < int(entries.size()) ? entries[size_t(index)].get() : nullptr;
}

int TextureManager::FindEntry(const char* name, const char* folder) const
{
    // A linear search with an exact, case-sensitive match on both name and folder.
    for (size_t i = 0; i < entries.size(); ++i)
        if (std::strcmp(entries[i]->name, name) == 0 && std::strcmp(entries[i]->folder, folder) == 0)
            return int(i);
    return -1;
}

int TextureManager::Append()
{
    // Entries are held through unique_ptr, so a TextureEntry keeps its address when the vector
    // grows.
    entries.push_back(std::make_unique<TextureEntry>());
    return int(entries.size() - 1);
}

void TextureManager::Warn(TextureEntry& entry, const char* name, bool outOfMemory)
{
    // Once per entry: a name asked for again and again is not reported again and again.
    if (Quiet || entry.warned)
        return;
    // Quiet silences every warning. Setting warned limits each entry to one message box.
    entry.warned = true;
    std::string text = outOfMemory ? std::string("Not enought video memory to load ") + name +
                                         ". There why some objects will be white color."
                                   : std::string("Texture ") + name + " not loaded. There why some objects will be white color.";
    MessageBox(window, text, "Warning!", MB_ICONWARNING);
    // The cursor is hidden again after the box closes.
    SetCursorVisible(false);
}

TextureRef TextureManager::LoadTexture(const char* name, const char* folder, bool share)
{
    TextureRef ref;
    CopyName(ref.name, name ? name : "");
    CopyName(ref.folder, folder ? folder : "");
    if (IsNone(ref.name))
        return ref;

    size_t length = std::strlen(ref.name);
    char last = ref.name[length - 1];
    // Names ending in a, A, s or S keep their file's format. Example: "wall.tga" is never
    // compressed, while "wall.bmp" uses dxtFormat when it is available and allowed.
    bool keepFormat = last == 'a' || last == 'A' || last == 's' || last == 'S';
    Format format = DxtAvailable && CompressionAllowed && !keepFormat ? dxtFormat : FMT_UNKNOWN;

    if (UseArchive) {
        std::vector<uint8_t> bytes;
        // The archive is read before looking for a shared entry. A missing file returns -1 with no
        // entry added and no warning.
        if (!ReadDataFile(ref.folder, ref.name, true, bytes))
            return ref;
        // The archive path always shares.
        int index = FindEntry(ref.name, ref.folder);
        if (index >= 0) {
            TextureEntry& e = *entries[size_t(index)];
            if (e.loaded || e.loading) {
                // An entry that is still loading is a list further up the call stack. Returning -1
                // for it stops a list from loading itself.
                ref.index = e.loading ? -1 : index;
                return ref;
            }
        } else {
            index = Append();
        }
        // An entry that exists but is not loaded (it failed or was released) is loaded again in
        // place.
        LoadInto(index, ref.name, ref.folder, format, &bytes);
        ref.index = index;
        return ref;
    }

    // With share false, a new entry is always appended, even for a name already held.
    int index = share ? FindEntry(ref.name, ref.folder) : -1;
    if (index >= 0) {
        TextureEntry& e = *entries[size_t(index)];
        if (e.loaded) {
            ref.index = index;
            return ref;
        }
        // A list still loading yields -1, as on the archive path.
        if (e.loading)
            return ref;
    } else {
        index = Append();
    }
    // The index is returned even if the load fails. Bind then binds nothing, so the object draws
    // white.
    LoadInto(index, ref.name, ref.folder, format, nullptr);
    ref.index = index;
    return ref;
}

void TextureManager::LoadInto(int index, const char* name, const char* folder, Format format,
                              const std::vector<uint8_t>* archived)
{
    TextureEntry& entry = *entries[size_t(index)];
    // The entry is reset before each load, releasing anything it held before.
    SafeRelease(entry.texture);
    SafeRelease(entry.surface);
    CopyName(entry.name, name);
    CopyName(entry.folder, folder);
    entry.loaded = false;
    entry.FromMemory = false;
    entry.kind = TextureKindPlain;
    entry.width = entry.height = 0;
    entry.frames.clear();
    entry.time = 0.0f;

    std::vector<uint8_t> fileBytes;
    const std::vector<uint8_t>* bytes = archived;
    if (!bytes) {
        // A missing file warns and leaves the entry not loaded, but the index is still handed
        // back.
        if (!ReadDataFile(folder, name, false, fileBytes)) {
            Warn(entry, name, false);
            return;
        }
        bytes = &fileBytes;
    }

    if (EndsWithNoCase(name, "ifl")) {
        // While loading is set, a LoadTexture call for this same name returns -1 instead of
        // recursing.
        entry.loading = true;
        LoadAnimatedList(index, folder, *bytes);
        // LoadAnimatedList may have appended entries; `entry` is heap-held and stays valid.
        entry.loading = false;
        entry.kind = TextureKindAnimated;
        entry.loaded = true;
        return;
    }

    RenderDevice& device = GetRenderDevice();
    Texture* texture = nullptr;
    uint32_t size = uint32_t(bytes->size());
    HRESULT hr = device.LoadTextureMemory(bytes->data(), size, 0, 0, 0, format, &texture);
    // After a failed first attempt, the picture is loaded again in fallbackFormat at no more than
    // 256 on a side.
    if (Failed(hr)) {
        // Examples: MaxTextureWidth 128 gives 128, 2048 gives 256, and 0 gives 256.
        uint32_t side = std::min<uint32_t>(MaxTextureWidth ? MaxTextureWidth : 256, 256);
        hr = device.LoadTextureMemory(bytes->data(), size, side, side, 0, fallbackFormat, &texture);
    }
    if (Failed(hr)) {
        // The warning text depends on whether the device ran out of video memory.
        Warn(entry, name, hr == ERR_OUTOFVIDEOMEMORY);
        return;
    }
    entry.texture = texture;
    // The format is read back from the texture the device created, not taken from the format
    // requested.
    entry.format = texture->GetFormat();
    entry.FromMemory = archived != nullptr;
    entry.loaded = true;
}

void TextureManager::LoadAnimatedList(int index, const char* folder, const std::vector<uint8_t>& text)
{
    ListReader reader{text};
    std::string frameName, duration;
    std::vector<AnimatedFrame> frames;
    // Reading stops at kMaxAnimatedFrames, at the end of the text, or at a name with no duration
    // after it.
    while (frames.size() < kMaxAnimatedFrames && reader.Next(frameName)) {
        if (!reader.Next(duration))
            break;
        AnimatedFrame frame;
        frame.duration = ParseDuration(duration);
        // A frame must be a picture: a list naming a list (itself or another) would make
        // loading and binding chase each other for ever.
        if (EndsWithNoCase(frameName.c_str(), "ifl")) {
            // A nested list is kept by name only. Its index stays -1, so CurrentTexture shows
            // nothing while that frame is current.
            CopyName(frame.ref.name, frameName.c_str());
            CopyName(frame.ref.folder, folder);
        } else {
            // Frames load with sharing on, so a picture used by several lists, or several times in
            // one list, is loaded once.
            frame.ref = LoadTexture(frameName.c_str(), folder, true);
        }
        frames.push_back(frame);
    }
    // All frames replace the old ones in one step, after every frame has been loaded.
    entries[size_t(index)]->frames = std::move(frames);
}

TextureRef TextureManager::CreateTexture(int width, int height, int kind, bool share)
{
    TextureRef ref;
    // Other kinds, such as animated lists, return index -1.
    if (kind != TextureKindPlain && kind != TextureKindRenderTarget && kind != TextureKindDepth)
        return ref;
    int index = -1;
    if (share) {
        for (size_t i = 0; i < entries.size() && index < 0; ++i) {
            const TextureEntry& e = *entries[i];
            // Only nameless entries of the same kind, meaning created and never loaded from a
            // file, are candidates for sharing.
            if (e.kind != kind || e.name[0] != '\0')
                continue;
            // A depth surface is shared if it is at least the requested size, but colour needs an
            // exact match. Example: a 512x512 depth request can reuse a 1024x1024 depth entry; a
            // 512x512 target cannot reuse a 1024x1024 one.
            bool fits = kind == TextureKindDepth ? e.width >= width && e.height >= height
                                                 : e.width == width && e.height == height;
            if (fits)
                index = int(i);
        }
        // A match that is not loaded is created again in place instead of appending a new entry.
        if (index >= 0 && entries[size_t(index)]->loaded) {
            ref.index = index;
            return ref;
        }
    }
    if (index < 0)
        index = Append();
    TextureEntry& entry = *entries[size_t(index)];
    SafeRelease(entry.texture);
    SafeRelease(entry.surface);
    entry.name[0] = '\0';
    entry.folder[0] = '\0';
    entry.width = width;
    entry.height = height;
    entry.format = backBufferFormat;
    entry.kind = kind;
    entry.loaded = false;
    if (Failed(CreateObjects(entry))) {
        // On the second attempt a depth surface shrinks to a square of at most 128. A colour
        // target is retried at the same size.
        if (kind == TextureKindDepth) {
            // Examples: MaxTextureWidth 64 gives 64x64, and 0 gives 128x128.
            int side = std::min<int>(128, MaxTextureWidth ? int(MaxTextureWidth) : 128);
            entry.width = side;
            entry.height = side;
        }
        HRESULT hr = CreateObjects(entry);
        if (Failed(hr)) {
            SafeRelease(entry.texture);
            SafeRelease(entry.surface);
            // A created texture has no name, so the warning names none.
            Warn(entry, "", hr == ERR_OUTOFVIDEOMEMORY);
        }
    }
    // The index is returned even when creation fails; the entry then stays not loaded.
    ref.index = index;
    return ref;
}

HRESULT TextureManager::CreateObjects(TextureEntry& entry)
{
    RenderDevice& device = GetRenderDevice();
    HRESULT hr = E_FAIL;
    // A non-positive size fails with E_FAIL without calling the device.
    if (entry.width > 0 && entry.height > 0) {
        if (entry.kind == TextureKindDepth)
            hr = device.CreateDepthSurface(uint32_t(entry.width), uint32_t(entry.height), &entry.surface);
        else
            hr = device.CreateRenderTexture(uint32_t(entry.width), uint32_t(entry.height),
                                            entry.kind == TextureKindRenderTarget, entry.format, &entry.texture);
    }
    // loaded always reflects the latest attempt.
    entry.loaded = Succeeded(hr);
    return hr;
}

void TextureManager::Bind(uint32_t stage, int index)
{
    if (stage > kMaxStage)
        return;
    RenderDevice& device = GetRenderDevice();
    // Index -1 unbinds the stage. Any other unknown index leaves the current binding as it was.
    if (index == -1) {
        device.SetTexture(stage, nullptr);
        return;
    }
    if (!At(index))
        return;
    // An entry without a texture binds none, so the object is drawn white as promised.
    device.SetTexture(stage, CurrentTexture(index));
}

int TextureManager::CurrentFrame(int index) const
{
    const TextureEntry* e = Entry(index);
    if (!e || e->kind != TextureKindAnimated || e->frames.empty())
        return -1;
    // Durations are summed in order, and the first frame whose running sum passes the play time is
    // current. Example: durations 0.5, 0.25 and 1.0 at time 0.6 give sums 0.5 and then 0.75, so
    // frame 1.
    float sum = 0.0f;
    for (size_t i = 0; i < e->frames.size(); ++i) {
        sum += e->frames[i].duration;
        if (sum > e->time)
            return int(i);
    }
    // Only reached when every duration is 0 (the list never moves) or by rounding at the end.
    return sum > 0.0f ? int(e->frames.size() - 1) : 0;
}

Texture* TextureManager::CurrentTexture(int index) const
{
    const TextureEntry* e = Entry(index);
    if (!e || !e->loaded)
        return nullptr;
    if (e->kind == TextureKindAnimated) {
        int frame = CurrentFrame(index);
        if (frame < 0)
            return nullptr;
        // A frame with index -1 (a nested list or a failed load) makes Entry return null, so
        // nothing is bound.
        const TextureEntry* shown = Entry(e->frames[size_t(frame)].ref.index);
        // Frames are never lists themselves, so this does not recurse.
        return shown && shown->loaded && shown->kind != TextureKindAnimated ? shown->texture : nullptr;
    }
    return e->texture;
}

Surface* TextureManager::GetSurface(int index, uint32_t level)
{
    TextureEntry* e = At(index);
    if (!e || !e->loaded)
        return nullptr;
    if (e->kind == TextureKindDepth) {
        // The extra reference lets the caller release whatever it gets from either branch, as
        // SetRenderTargets does with takenColor and takenDepth.
        if (e->surface)
            e->surface->AddRef();
        return e->surface;
    }
    Surface* s = nullptr;
    if (!e->texture || Failed(e->texture->GetSurfaceLevel(level, &s)))
        return nullptr;
    return s;
}

bool TextureManager::SetRenderTargets(int colorIndex, uint32_t colorLevel, int depthIndex, uint32_t depthLevel)
{
    RenderDevice& device = GetRenderDevice();
    if (!device.HasDevice())
        return false;
    Surface* color = GetSurface(colorIndex, colorLevel);
    if (!color)
        return false;
    // The depth surface may be null, for example with index -1, and the targets are still set.
    Surface* depth = GetSurface(depthIndex, depthLevel);
    // The back buffer is saved only on the first call. Chained calls without a restore keep the
    // original one to return to.
    if (!targetsSaved) {
        savedBackBuffer = device.GetRenderTarget();
        savedDepth = device.GetDepthSurface();
        targetsSaved = true;
    }
    // The surfaces from the previous call are released before the new ones replace them.
    SafeRelease(takenColor);
    SafeRelease(takenDepth);
    takenColor = color;
    takenDepth = depth;
    // The taken surfaces are kept even if the device refuses them; RestoreBackBuffer or ReleaseAll
    // releases them.
    return Succeeded(device.SetRenderTarget(color, depth));
}

void TextureManager::RestoreBackBuffer()
{
    // The back buffer may have had no depth surface; the colour target alone is enough to
    // go back to it.
    if (!targetsSaved)
        return;
    if (savedBackBuffer)
        GetRenderDevice().SetRenderTarget(savedBackBuffer, savedDepth);
    SafeRelease(takenColor);
    SafeRelease(takenDepth);
    SafeRelease(savedBackBuffer);
    SafeRelease(savedDepth);
    targetsSaved = false;
}

void TextureManager::Animate(float seconds)
{
    // A non-finite, zero or negative step is ignored.
    if (!std::isfinite(seconds) || seconds <= 0.0f)
        return;
    for (auto& e : entries) {
        if (e->kind != TextureKindAnimated)
            continue;
        float total = 0.0f;
        for (const AnimatedFrame& f : e->frames)
            total += f.duration;
        // A list whose total is zero or not finite never moves.
        if (!(total > 0.0f) || !std::isfinite(total))
            continue;
        // fmod rather than repeated subtraction: a long pause against a short cycle, or a
        // play position so large that subtracting the cycle no longer changes it, would
        // otherwise loop for ever.
        float t = e->time + seconds;
        if (!std::isfinite(t))
            t = 0.0f;
        if (t >= total)
            t = std::fmod(t, total);
        // This catches rounding that leaves t outside the range 0 to total.
        if (t < 0.0f || t >= total)
            t = 0.0f;
        e->time = t;
    }
}

void TextureManager::ReleaseTexture(int index)
{
    TextureEntry* e = At(index);
    if (!e)
        return;
    // The name, kind and size are kept. A shared LoadTexture reloads the entry in place, and
    // RecreateRenderTargets rebuilds targets.
    SafeRelease(e->texture);
    SafeRelease(e->surface);
    e->loaded = false;
}

void TextureManager::ReleaseAll()
{
    SafeRelease(takenColor);
    SafeRelease(takenDepth);
    SafeRelease(savedBackBuffer);
    SafeRelease(savedDepth);
    targetsSaved = false;
    // Entries stay in the table, so every index handed out keeps pointing at the same entry.
    for (size_t i = 0; i < entries.size(); ++i)
        ReleaseTexture(int(i));
}

void TextureManager::ResetForTests()
{
    ReleaseAll();
    entries.clear();
    DxtAvailable = false;
    // Compression is allowed again, as on a fresh manager.
    CompressionAllowed = true;
    Quiet = false;
    UseArchive = false;
    dxtFormat = FMT_UNKNOWN;
    window = nullptr;
}

void TextureManager::ReleaseRenderTargets()
{
    // Surfaces taken from targets keep them alive; a reset needs them gone.
    SafeRelease(takenColor);
    SafeRelease(takenDepth);
    SafeRelease(savedBackBuffer);
    SafeRelease(savedDepth);
    targetsSaved = false;
    for (auto& e : entries) {
        // Only created targets and depth surfaces are released. Textures loaded from files are
        // left alone.
        if ((e->kind == TextureKindRenderTarget || e->kind == TextureKindDepth) && e->loaded) {
            SafeRelease(e->texture);
            SafeRelease(e->surface);
            e->loaded = false;
        }
    }
}

void TextureManager::RecreateRenderTargets()
{
    // Each target is rebuilt at its stored size and format. One that fails stays not loaded and is
    // tried again on the next call.
    for (auto& e : entries)
        if ((e->kind == TextureKindRenderTarget || e->kind == TextureKindDepth) && !e->loaded)
            CreateObjects(*e);
}

} // namespace voxra
