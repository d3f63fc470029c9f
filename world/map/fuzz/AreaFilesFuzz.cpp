// The area file readers: the first byte chooses the file the rest is served as (even:
// "AreaData.txt", odd: "AreaAmbienceData.txt"), and an area is loaded from the folder. Its
// entries name properties that build nothing or ambience sounds, so no device is needed; the
// area then hears a listener, refreshes its portals and is given back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/base/TextFileLoader.h"
#include "engine/base/fuzz/QuietLog.h"
#include "tests/support/PackedFiles.h"
#include "world/map/Area.h"
#include "world/map/PropertyManager.h"

namespace {

const std::pair<const char*, const char*> kProperties[] = {
    {"property/none.pr", "KPRT\r\n100\r\nPropertyType None\r\nPropertyName none\r\n"},
    {"property/loop.pra",
     "KPRT\r\n200\r\nPropertyType Ambience\r\nPropertyName loop\r\nPlayType LOOP\r\nPlayInterval 1\r\n"
     "PlayIntervalVariation 1\r\nAmbienceSoundVector a.wav\r\n"},
    {"property/step.pra",
     "KPRT\r\n4294967295\r\nPropertyType Ambience\r\nPropertyName step\r\nPlayType STEP\r\nPlayInterval 0\r\n"
     "PlayIntervalVariation 0\r\nAmbienceSoundVector\r\n"},
    {"property/untyped.pr", "KPRT\r\n300\r\nPropertyName untyped\r\n"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    // The pools keep what the areas made until the process ends; they go before it does.
    static const int shutdown = std::atexit(CArea::FreeInstancePools);
    (void)shutdown;
    if (size == 0) return 0;
    testsupport::PackedFiles::TEntries entries;
    for (const auto& [name, text] : kProperties) entries.emplace_back(name, text);
    const char* file = data[0] % 2 == 0 ? "area/AreaData.txt" : "area/AreaAmbienceData.txt";
    entries.emplace_back(file, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    {
        testsupport::PackedFiles packs(entries);
        // Read once, while the first input's pack serves the property files.
        static CPropertyManager properties;
        static const bool registered = [] {
            for (const auto& [name, text] : kProperties) properties.Register(name);
            return true;
        }();
        (void)registered;
        CArea* area = CArea::New();
        area->Load("area/");
        for (float distance : {0.0f, 500.0f, 1e9f}) area->UpdateAmbience(distance, 0.0f, 0.0f);
        area->EnablePortal(1);
        area->AddShowingPortalID(1);
        area->RefreshPortal();
        CArea::Delete(area);
    }
    CTextFileLoader::DestroySystem();
    return 0;
}
