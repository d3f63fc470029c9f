// The race files' readers. One input is served under every name a "#" race reads: its race data
// file, its motion list, the motion script the list may name and that script's sound script.
// The race is then asked for as an actor asks: the on-demand load, the motion list with its
// motion scripts, and the queries over what loaded; the input is also read as a motion script
// on its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/ResourceManager.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/fuzz/QuietLog.h"
#include "engine/model/GraphicThing.h"
#include "tests/support/PackedFiles.h"
#include "world/actor/RaceData.h"
#include "world/actor/RaceManager.h"
#include "world/actor/RaceMotionData.h"
#include "world/actor/RaceRecords.h"

namespace {

const char* const kFolder = "d:/dorn work/fuzz/";
const uint32_t kRace = 1;
// What the queries read is summed here, so the reads are not optimised away.
volatile uint32_t g_seen = 0;

void DestroyPools() {
    CRaceData::DestroyPool();
    CRaceMotionData::DestroyPool();
    NRaceData::DestroyPools();
    CTextFileLoader::DestroySystem();
}

void UseMotion(const CRaceMotionData& motion) {
    g_seen = g_seen + static_cast<uint32_t>(motion.GetSoundDataVector().size());
    for (uint32_t i = 0; i <= motion.GetMotionEventDataCount(); ++i) {
        const NMotionEvent::SMotionEventData* event = nullptr;
        if (motion.GetMotionEventDataPointer(i, &event)) g_seen = g_seen + event->iType + event->dwFrame;
    }
}

void UseRace(CRaceData& race) {
    CRaceData::TMotionModeDataIterator mode;
    for (bool more = race.CreateMotionModeIterator(mode); more; more = race.NextMotionModeIterator(mode)) {
        for (const auto& [index, motions] : mode->second->MotionVectorMap) {
            uint32_t key = 0;
            race.GetMotionKey(mode->first, index, &key);
            CRaceMotionData* motion = nullptr;
            if (race.GetMotionDataPointerByKey(key, &motion)) UseMotion(*motion);
        }
    }
    for (uint32_t i = 0; i <= race.GetAttachingDataCount(); ++i) {
        const NRaceData::SAttachingData* data = nullptr;
        if (race.GetAttachingDataPointer(i, &data) && data->collisionData)
            for (const NRaceData::SSphereData& sphere : data->collisionData->spheres)
                g_seen = g_seen + (sphere.radius > 0.0f ? 1u : 0u);
    }
    for (uint32_t number : {0u, 1u, 2u, 0xFFFFFFFFu}) {
        race.GetShapeDataPointer(number);
        race.GetHairDataPointer(number);
    }
    for (uint32_t smoke = 0; smoke <= CRaceData::SMOKE_NUM; ++smoke) race.GetSmokeEffectID(smoke);
    race.GetBaseModelThing();
    race.GetLODModelThing();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    // The pools keep what they made until shutdown, which a fuzz run has at exit. They are
    // reached once first, so they are made before the exit handler is registered and still
    // stand when it runs.
    static const int shutdown = (DestroyPools(), std::atexit(DestroyPools));
    (void)shutdown;

    const std::string file(reinterpret_cast<const char*>(data), size);
    const std::string folder(kFolder);
    testsupport::PackedFiles packs({{folder + "shape.msm", file},
                                    {folder + "motlist.txt", file},
                                    {folder + "fuzz.msa", file},
                                    {"sound/fuzz/fuzz.mss", file}});
    if (!packs.IsReady()) return 0;
    CResourceManager resources;
    resources.RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
    {
        CRaceManager races;
        races.RegisterRaceName(kRace, ("#" + folder).c_str());
        CRaceData* race = nullptr;
        if (races.GetRaceDataPointer(kRace, &race)) UseRace(*race);

        CRaceMotionData* motion = CRaceMotionData::New();
        if (motion->LoadMotionData((folder + "fuzz.msa").c_str())) UseMotion(*motion);
        CRaceMotionData::Delete(motion);
    }
    resources.__DestroyResourceMap();
    // Each input is parsed anew, not served from the loader cache of the one before.
    CTextFileLoader::DestroySystem();
    return 0;
}
