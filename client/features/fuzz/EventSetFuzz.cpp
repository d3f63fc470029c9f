// Event sets from the input: the first byte picks the code page (bits 0-1), the restricted count
// (bits 2-4) and whether waits are skipped (bit 5); the rest is the script. The set is updated
// until it waits (or, with skipping, until 1,000 updates pass, fades ended as they come), then
// drawn and cleared. Lines are laid out in a font of fixed metrics on the recording device; with
// no interpreter the handler calls go nowhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/base/FrontEndGlobals.h"
#include "client/features/PythonEventManager.h"
#include "engine/base/Locale.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/base/fuzz/QuietLog.h"
#include "engine/graphics/GraphicDevice.h"
#include "engine/graphics/GraphicText.h"
#include "platform/d3d8/RecordingDirect3D.h"
#include "platform/text/FixedFont.h"

namespace {

RecordingDirect3D* g_direct3D = nullptr;  // the device's, kept for the process

struct SScene {
    text::ScopedFixedFonts fonts;
    CGraphicDevice device;
    CResourceManager resources;
    CTimer timer;
    CPythonEventManager events;

    SScene() {
        SetDirect3DFactory([]() -> IDirect3D8* { return g_direct3D = RecordingDirect3D::Create(); });
        if (device.Create(nullptr, 800, 600, true, 32, 0) != CGraphicDevice::CREATE_OK) std::abort();
        resources.RegisterResourceFactory("fnt", [](const char* name) { return new CGraphicText(name); });
        SetDefaultFontName("face:16");
        timer.SetRealTimeMode(false);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    if (size == 0) return 0;
    static SScene* const scene = new SScene;  // kept for the process: the pools are reused
    static const uint32_t kCodePages[] = {1252, 949, 1256, 65001};
    SetDefaultCodePage(kCodePages[data[0] & 3]);
    const bool skipWaits = (data[0] & 0x20) != 0;

    CPythonEventManager& events = scene->events;
    const int index = events.RegisterEventSetFromString(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    if (index < 0) return 0;
    events.SetEventSetWidth(index, 200);
    events.SetRestrictedCount(index, 1 + ((data[0] >> 2) & 7) * 6);
    for (int update = 0; update < 1000; ++update) {
        if (events.IsWait(index)) {
            if (!skipWaits) break;
            events.Skip(index);
        }
        events.EndEventProcess(index);
        scene->timer.Advance();
        events.UpdateEventSet(index, 10, 20);
    }
    events.SetVisibleStartLine(index, events.GetLineCount(index) / 2);
    events.RenderEventSet(index);
    events.ClearEventSet(index);
    // The recording device keeps every call; a long run must not keep them all.
    if (g_direct3D && g_direct3D->LastDevice()) g_direct3D->LastDevice()->ClearCalls();
    return 0;
}
