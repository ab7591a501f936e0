// Video settings: adapter and mode enumeration with the size rules, video.ini, choosing and
// stepping modes, and the brightness ramp. The members belong to RenderDevice, which is the
// process's video settings as well as its device.
#include "render/RenderDevice.h"
#include "core/Log.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace voxra {

using namespace platform;

namespace {

// Display formats asked of each adapter, in this order: 32-bit X8R8G8B8 first, then 16-bit R5G6B5.
constexpr Format kModeFormats[2] = {FMT_X8R8G8B8, FMT_R5G6B5};
// Index order matches AdapterRecord::depth, so slot 0 is D16, 1 is D24X8 and 2 is D32.
constexpr Format kDepthFormats[3] = {FMT_D16, FMT_D24X8, FMT_D32};

// Accepts sizes of at least 640x480 whose height divided by width is exactly 0.75 or 0.8 in float
// arithmetic; 1280x1024 is accepted before any test. For example 800x600 gives 0.75 and is taken,
// while 1280x720 gives 0.5625 and is refused.
bool TakesMode(uint32_t w, uint32_t h)
{
    if (w == 1280 && h == 1024)
        return true;
    if (w < 640 || h < 480)
        return false;
    float ratio = float(h) / float(w);
    return ratio == 0.75f || ratio == 0.8f;
}

// Slot of a depth format in kDepthFormats, or -1 for any other format (FMT_UNKNOWN included).
int DepthSlot(Format f)
{
    for (int i = 0; i < 3; ++i)
        if (kDepthFormats[i] == f)
            return i;
    return -1;
}

} // namespace

// Type 0 maps to slot 0 and types 2..16 to slots 1..15 (2 to 1, 16 to 15); type 1, negative types
// and types above 16 give -1.
int MultisampleSlot(int type)
{
    if (type == 0)
        return 0;
    if (type >= 2 && type <= 16)
        return type - 1;
    return -1;
}

// Only A8R8G8B8 and X8R8G8B8 count as 32 bits; every other format, FMT_UNKNOWN included, counts as
// 16.
uint8_t BitCountOf(Format format) { return format == FMT_A8R8G8B8 || format == FMT_X8R8G8B8 ? 32 : 16; }

// video.ini hands over any int, so the formula is worked in 64 bits: no overflow, and the
// entries keep its low 16 bits whatever the value.
void BrightnessRamp(int b, uint16_t ramp[256])
{
    // Up to 100 the ramp is linear: b = 100 gives 256 * i, so entry 255 is 65280; b = 50 gives 156
    // * i.
    if (b <= 100) {
        for (int i = 0; i < 256; ++i)
            ramp[i] = static_cast<uint16_t>((2 * int64_t(b) + 56) * i);
    } else {
        // Above 100 the slope k shrinks while the top stays fixed. For b = 200, k = 256 - 150 =
        // 106, so entry 255 is 65355 and entry 0 is 65355 - 255 * 106 = 38325.
        int64_t k = static_cast<int64_t>(256.0 - (double(b) - 100.0) * 1.5);
        for (int i = 0; i < 256; ++i)
            ramp[i] = static_cast<uint16_t>(65355 - (255 - i) * k);
    }
}

// ---------------------------------------------------------------- enumeration

int32_t RenderDevice::Enumerate()
{
    // Starts from nothing: any earlier system and its state are dropped before the adapter table
    // is filled again.
    Release();
    adapterCount = 0;
    usedDesktopFallback = false;
    system = CreateGfxSystem();
    if (!system) {
        ReportError(kErrorNoDirect3D);
        return kErrorNoDirect3D;
    }
    GetLog().Write("\xD1reate D3D complete");

    // Adapters beyond kMaxAdapters are ignored.
    uint32_t count = std::min<uint32_t>(system->GetAdapterCount(), kMaxAdapters);
    for (uint32_t a = 0; a < count; ++a) {
        // The record is filled at adapterCount, not at a. An adapter that ends with no modes does
        // not advance adapterCount, so the next adapter overwrites its slot.
        AdapterRecord& rec = adapters[adapterCount];
        rec = AdapterRecord{};
        system->GetAdapterIdentifier(a, rec.identifier);

        VideoMode taken[kMaxTakenModes];
        int takenCount = 0;
        for (Format f : kModeFormats) {
            uint32_t modes = system->GetAdapterModeCount(a, f);
            // The kMaxTakenModes cap is shared by both formats, so a full list leaves out the
            // 16-bit modes.
            for (uint32_t m = 0; m < modes && takenCount < kMaxTakenModes; ++m) {
                DisplayMode dm;
                if (Failed(system->EnumAdapterModes(a, f, m, dm)) || !TakesMode(dm.width, dm.height))
                    continue;
                // Duplicates are dropped by width, height and format, so one size can appear once
                // per format.
                bool known = std::any_of(taken, taken + takenCount, [&](const VideoMode& t) {
                    return t.width == dm.width && t.height == dm.height && t.format == dm.format;
                });
                if (!known)
                    taken[takenCount++] = VideoMode{dm.width, dm.height, dm.format};
            }
        }
        // Wide screens offer no 4:3 or 5:4 mode at all; rather than leave the program without a
        // device, their desktop mode is the one mode offered.
        if (takenCount == 0) {
            DisplayMode dm;
            if (Succeeded(system->GetAdapterDisplayMode(a, dm)) && dm.width > 0 && dm.height > 0) {
                // Any desktop format other than R5G6B5 is recorded as X8R8G8B8, so the list holds
                // only the two enumerated formats.
                Format f = dm.format == FMT_R5G6B5 ? FMT_R5G6B5 : FMT_X8R8G8B8;
                taken[takenCount++] = VideoMode{dm.width, dm.height, f};
                usedDesktopFallback = true;
                GetLog().Write("No 4:3 or 5:4 display mode listed; using the desktop mode %ux%u", dm.width,
                               dm.height);
            }
        }
        // Orders modes by width, then by height. The sort is not stable, so within one size the
        // formats come in no set order until the loop below.
        std::sort(taken, taken + takenCount, [](const VideoMode& l, const VideoMode& r) {
            return l.width != r.width ? l.width < r.width : l.height < r.height;
        });

        system->GetDeviceCaps(a, rec.caps);
        std::snprintf(rec.deviceTypeName, sizeof rec.deviceTypeName, "HAL");
        for (Format f : kModeFormats) {
            // A depth format is marked supported if it works with either mode format; support is
            // not recorded per format.
            for (int d = 0; d < 3; ++d)
                if (Succeeded(system->CheckDeviceFormat(a, f, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, kDepthFormats[d])) &&
                    Succeeded(system->CheckDepthStencilMatch(a, f, f, kDepthFormats[d])))
                    rec.depth[d] = true;
            // Slot 0 asks for type 0 and slot s asks for type s + 1, the inverse of
            // MultisampleSlot. As with depth, support by either format is enough.
            for (int slot = 0; slot < 16; ++slot) {
                int type = slot == 0 ? 0 : slot + 1;
                if (Succeeded(system->CheckDeviceMultiSampleType(a, f, false, uint32_t(type))))
                    rec.multisample[slot] = true;
            }
        }
        for (int i = 0; i < takenCount; ++i) {
            rec.modes[rec.modeCount++] = taken[i];
            // With one mode, prev and cur both name element 0, and the modeCount >= 2 test below
            // keeps them from being swapped.
            VideoMode& prev = rec.modes[rec.modeCount - 2 >= 0 ? rec.modeCount - 2 : 0];
            VideoMode& cur = rec.modes[rec.modeCount - 1];
            // Within one size the 16-bit mode comes first.
            if (rec.modeCount >= 2 && prev.width == cur.width && prev.height == cur.height &&
                BitCountOf(prev.format) == 32 && BitCountOf(cur.format) == 16)
                std::swap(prev, cur);
        }
        // Adapters without any mode are not counted, so adapters[0] always has at least one mode
        // whenever adapterCount > 0.
        if (rec.modeCount > 0)
            ++adapterCount;
    }

    int32_t result = 0;
    if (adapterCount == 0) {
        result = kErrorNoCompatibleDevice;
    } else {
        // Defaults come from the first adapter's first mode, which is its smallest size, in 16
        // bits when that size has both depths.
        const AdapterRecord& a0 = adapters[0];
        currentAdapter = 0;
        multiSampleType = 0;
        windowed = false;
        width = int(a0.modes[0].width);
        height = int(a0.modes[0].height);
        backBufferFormat = a0.modes[0].format;
        brightness = 100;
        bitCount = BitCountOf(backBufferFormat);
        // Prefers D32, then D24X8, and otherwise takes D16.
        depthFormat = a0.depth[2] ? FMT_D32 : a0.depth[1] ? FMT_D24X8 : FMT_D16;
    }
    // The desktop mode of adapter 0 is read on both paths, before a failure releases the system.
    system->GetAdapterDisplayMode(0, desktop);
    if (result == 0) {
        GetLog().Write("Enumerate Device List complete");
    } else {
        GetLog().Write("Cant Enumerate Device List");
        SafeRelease(system);
        // On failure the system is released, so a caller must run Enumerate again before using the
        // device.
        ReportError(result);
    }
    return result;
}

// Logs the text and shows it in a modal error box; codes other than the two enumeration errors get
// the generic text.
void RenderDevice::ReportError(int32_t code) const
{
    const char* text;
    switch (code) {
    case kErrorNoDirect3D:
        text = "Could not initialize Direct3D. You may\n"
               "want to check that the latest version of\n"
               "DirectX is correctly installed on your\n"
               "system.";
        break;
    case kErrorNoCompatibleDevice:
        text = "Could not find any compatible Direct3D\n"
               "devices.";
        break;
    default: text = "Generic application error."; break;
    }
    GetLog().Write("%s", text);
    MessageBox(nullptr, text, "Error!", MB_OK | MB_ICONERROR);
}

// ---------------------------------------------------------------- video.ini

void RenderDevice::ReadVideoIni(const char* path)
{
    const AdapterRecord* rec = Current();
    std::FILE* f = std::fopen(path, "rb");
    // With no file, defaults are chosen and written out at once: full screen, no multisampling,
    // D24X8 if supported, and 800x600 in 32 bits. If that mode is not listed, the enumerated
    // default mode stays.
    if (!f) {
        windowed = false;
        if (rec && rec->multisample[0])
            multiSampleType = 0;
        if (rec && rec->depth[1])
            depthFormat = FMT_D24X8;
        SelectMode(800, 600, 32, multiSampleType);
        WriteVideoIni(path);
        return;
    }
    char line[256];
    // Keys are read by position, one per line, in the order WriteVideoIni writes them; a line out
    // of place is not recognized.
    auto next = [&]() { return std::fgets(line, sizeof line, f) != nullptr; };
    int value = 0;

    if (next()) {
        int full = 1; // a line that cannot be parsed counts as full screen
        std::sscanf(line, "FullScreen=%i", &full);
        // Values other than 0 and 1 leave windowed as it was.
        if (full == 1)
            windowed = false;
        else if (full == 0)
            windowed = true;
    }
    int w = 0, h = 0, bits = 0;
    // Each call to next() takes its line even when the parse fails, so one bad line does not shift
    // the keys after it. The key names must be spelt exactly as WriteVideoIni spells them.
    bool haveW = next() && std::sscanf(line, "Width=%d", &w) == 1;
    bool haveH = next() && std::sscanf(line, "Heigth=%d", &h) == 1;
    bool haveBits = next() && std::sscanf(line, "BitCount=%d", &bits) == 1;
    // Width, height and bit count take effect only together and only if that combination is in the
    // adapter's list; otherwise the current mode stays.
    if (haveW && haveH && haveBits)
        TakeListedMode(w, h, bits);
    // Only 16, 24 and 32 are recognized, and only a depth the adapter supports replaces
    // depthFormat. With no adapter record the line is read but ignored.
    if (next() && std::sscanf(line, "ZBuffer_Depth=%d", &value) == 1 && rec) {
        Format d = value == 16 ? FMT_D16 : value == 24 ? FMT_D24X8 : value == 32 ? FMT_D32 : FMT_UNKNOWN;
        int slot = DepthSlot(d);
        if (slot >= 0 && rec->depth[slot])
            depthFormat = d;
    }
    // Taken only when the type has a slot and the adapter marked it supported; for example 3 is
    // taken when multisample[2] is set.
    if (next() && std::sscanf(line, "MultiSampleType=%d", &value) == 1 && rec) {
        int slot = MultisampleSlot(value);
        if (slot >= 0 && rec->multisample[slot])
            multiSampleType = value;
    }
    // No range is applied; BrightnessRamp copes with any int. %i also reads 0x and leading-zero
    // octal forms, so "010" gives 8.
    if (next() && std::sscanf(line, "Brightness=%i", &value) == 1)
        brightness = value;
    std::fclose(f);
}

void RenderDevice::WriteVideoIni(const char* path) const
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return;
    // An unrecognized depth format is written as 0, which ReadVideoIni later ignores.
    int depthBits = depthFormat == FMT_D16 ? 16 : depthFormat == FMT_D24X8 ? 24 : depthFormat == FMT_D32 ? 32 : 0;
    std::fprintf(f, "FullScreen=%i\r\n", windowed ? 0 : 1);
    std::fprintf(f, "Width=%i\r\n", width);
    std::fprintf(f, "Heigth=%i\r\n", height);
    // The bit count is derived from the format rather than taken from bitCount, so it always
    // matches a mode that TakeListedMode can find.
    std::fprintf(f, "BitCount=%i\r\n", int(BitCountOf(backBufferFormat)));
    std::fprintf(f, "ZBuffer_Depth=%i\r\n", depthBits);
    std::fprintf(f, "MultiSampleType=%i\r\n", multiSampleType);
    std::fprintf(f, "Brightness=%i\r\n", brightness);
    std::fclose(f);
}

void RenderDevice::SelectMode(int w, int h, int bits, int multisample)
{
    const AdapterRecord* rec = Current();
    if (!rec)
        return;
    // The multisample type is applied on its own terms, even when the requested mode turns out not
    // to be listed.
    int slot = MultisampleSlot(multisample);
    if (slot >= 0 && rec->multisample[slot])
        multiSampleType = multisample;
    TakeListedMode(w, h, bits);
}

// Takes the first listed mode matching width, height and bit count, and copies the list's format.
// A request for 32 bits therefore gets X8R8G8B8. It returns false and changes nothing when no mode
// matches.
bool RenderDevice::TakeListedMode(int w, int h, int bits)
{
    const AdapterRecord* rec = Current();
    if (!rec)
        return false;
    for (int i = 0; i < rec->modeCount; ++i) {
        const VideoMode& m = rec->modes[i];
        if (int(m.width) == w && int(m.height) == h && BitCountOf(m.format) == bits) {
            width = w;
            height = h;
            backBufferFormat = m.format;
            bitCount = uint8_t(bits);
            return true;
        }
    }
    return false;
}

namespace {

// Moves s to the neighbouring listed mode and wraps around both ends. It works on the caller's
// copy, not on the device's own members.
void StepMode(const AdapterRecord* rec, VideoSettings& s, int direction)
{
    if (!rec || rec->modeCount == 0)
        return;
    int n = rec->modeCount;
    int found = -1;
    for (int i = 0; i < n; ++i) {
        const VideoMode& m = rec->modes[i];
        if (int(m.width) == s.width && int(m.height) == s.height && BitCountOf(m.format) == s.bitCount) {
            found = i;
            break;
        }
    }
    // Adding n before the modulo keeps the index non-negative: with n = 5, found 0 and direction
    // -1 give 4, and found 4 with +1 gives 0. A mode that is not listed starts from the first
    // entry going forward and from the last going back.
    int index = found < 0 ? (direction > 0 ? 0 : n - 1) : (found + direction + n) % n;
    const VideoMode& m = rec->modes[index];
    s.width = int(m.width);
    s.height = int(m.height);
    s.backBufferFormat = m.format;
    s.bitCount = BitCountOf(m.format);
}

} // namespace

void RenderDevice::NextMode(VideoSettings& s) const { StepMode(Current(), s, +1); }
void RenderDevice::PreviousMode(VideoSettings& s) const { StepMode(Current(), s, -1); }

} // namespace voxra
