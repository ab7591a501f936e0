// Occlusion query pairs read one frame late.
#include "render/OcclusionQueries.h"

#include "render/RenderDevice.h"

namespace voxra {

using namespace platform;

// Zero total pixels returns 0 before dividing; otherwise the ratio is clamped, so 120 visible of
// 100 reads as 1.
float VisibilityRatio(uint32_t visiblePixels, uint32_t allPixels)
{
    if (allPixels == 0)
        return 0.0f;
    float v = float(visiblePixels) / float(allPixels);
    return v > 1.0f ? 1.0f : v;
}

bool OcclusionQueries::Create()
{
    // Releasing first means a second Create does not keep the old four queries, and the issued
    // flags start clear.
    Release();
    RenderDevice& device = GetRenderDevice();
    GfxDevice* gfx = device.Device();
    if (!gfx)
        return false;
    // A single probe query tests support and is dropped at once, so a device without occlusion
    // queries fails here before any of the four is made.
    Query* probe = nullptr;
    if (Failed(gfx->CreateQuery(QUERYTYPE_OCCLUSION, &probe)) || !probe)
        return false;
    probe->Release();
    for (auto& pair : queries)
        for (Query*& q : pair)
            if (Failed(gfx->CreateQuery(QUERYTYPE_OCCLUSION, &q)) || !q) {
                // Any failure frees the ones already made, so a partial set never counts as
                // available.
                Release();
                return false;
            }
    available = true;
    deviceSerial = device.deviceSerial;
    queryIndex = 0;
    return true;
}

void OcclusionQueries::Release()
{
    for (auto& pair : queries)
        for (Query*& q : pair)
            SafeRelease(q);
    issued[0] = issued[1] = false;
    available = false;
}

float OcclusionQueries::Measure(const std::function<void()>& draw)
{
    RenderDevice& device = GetRenderDevice();
    // Queries belong to the device that made them; a new device (reset) starts over.
    if (available && device.deviceSerial != deviceSerial)
        Create();
    if (!available)
        return 1.0f;

    // The first draw has depth testing off and counts every covered pixel; the second has depth
    // testing on and counts only those that pass.
    Query** pair = queries[queryIndex];
    device.SetRenderState(RS_ZENABLE, 0);
    device.SetRenderState(RS_COLORWRITEENABLE, 0);
    pair[0]->Issue(ISSUE_BEGIN);
    draw();
    pair[0]->Issue(ISSUE_END);
    device.SetRenderState(RS_ZENABLE, 1);
    device.SetRenderState(RS_ZWRITEENABLE, 0);
    pair[1]->Issue(ISSUE_BEGIN);
    draw();
    pair[1]->Issue(ISSUE_END);
    device.SetRenderState(RS_ZWRITEENABLE, 1);
    device.SetRenderState(RS_COLORWRITEENABLE, 7);
    issued[queryIndex] = true;

    // With queryIndex 0, pair 0 is issued, the index flips to 1, and pair 1 from the previous
    // frame is read.
    queryIndex = 1 - queryIndex;
    if (!issued[queryIndex])
        return 1.0f;
    Query** other = queries[queryIndex];
    uint32_t results[2] = {};
    for (int i = 0; i < 2; ++i) {
        HRESULT hr;
        // This spins with flushing until the result is ready.
        while ((hr = other[i]->GetData(&results[i], sizeof(uint32_t), GETDATA_FLUSH)) == S_FALSE) {
        }
        if (Failed(hr))
            return 1.0f;
    }
    allPixels = results[0];
    visiblePixels = results[1];
    return VisibilityRatio(visiblePixels, allPixels);
}

} // namespace voxra
