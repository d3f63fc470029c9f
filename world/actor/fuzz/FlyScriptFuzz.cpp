// The fly-script reader. The input is served as a fly script and registered as the server's
// projectile index registers it; a script that loads is then shot at a point and flown for a
// second of fixed frames, so every value it gave is used as a projectile uses it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/TextFileLoader.h"
#include "engine/base/Timer.h"
#include "engine/base/fuzz/QuietLog.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/EffectInstance.h"
#include "engine/effect/EffectManager.h"
#include "tests/support/PackedFiles.h"
#include "world/actor/FlyTarget.h"
#include "world/actor/FlyTrace.h"
#include "world/actor/FlyingData.h"
#include "world/actor/FlyingInstance.h"
#include "world/actor/FlyingManager.h"
#include "world/actor/MotionEvent.h"

namespace {

const char* const kScript = "d:/dorn work/fuzz/fly.msf";
constexpr int kFrames = 60;

void DestroyPools() {
    CFlyingInstance::DestroyPool();
    CFlyingData::DestroyPool();
    CFlyTrace::DestroyPool();
    CEffectInstance::DestroySystem();
    CEffectData::DestroySystem();
    CTextFileLoader::DestroySystem();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    // The pools keep what they made until shutdown, which a fuzz run has at exit. They are
    // reached once first, so they are made before the exit handler is registered and still
    // stand when it runs.
    static const int shutdown = (DestroyPools(), std::atexit(DestroyPools));
    (void)shutdown;

    testsupport::PackedFiles packs({{kScript, std::string(reinterpret_cast<const char*>(data), size)}});
    if (!packs.IsReady()) return 0;
    CTimer timer;
    timer.SetRealTimeMode(false);
    timer.Advance();
    {
        CEffectManager effects;
        CFlyingManager flying;
        if (flying.RegisterIndexFlyData(1, CFlyingManager::INDEX_FLY_TYPE_FIRE_CRACKER, kScript)) {
            flying.CreateIndexedFly(1, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 90.0f, nullptr);
            flying.CreateFlyingInstanceFlyTarget(NMotionEvent::GetFileNameID(kScript), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                                                 CFlyTarget(D3DXVECTOR3(0.0f, -300.0f, 0.0f)), false);
            for (int frame = 0; frame < kFrames && flying.GetInstanceCount() > 0; ++frame) {
                timer.Advance();
                flying.Update();
            }
        }
        flying.Destroy();
        effects.Destroy();
    }
    // Each input is parsed anew, not served from the loader cache of the one before.
    CTextFileLoader::DestroySystem();
    return 0;
}
