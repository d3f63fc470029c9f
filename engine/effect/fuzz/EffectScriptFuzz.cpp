// Feeds arbitrary bytes to the effect-script loader as an effect served from an in-memory pack
// (the same bytes also stand for its sound script), then runs what loaded: element positions,
// the emitter tables, and an update chain per particle element, built, run over a life,
// cloned and deleted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/Random.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/fuzz/QuietLog.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/EffectUpdateDecorator.h"
#include "engine/effect/ParticleInstance.h"
#include "engine/effect/ParticleSystemData.h"
#include "tests/support/PackedFiles.h"

namespace {

using namespace NEffectUpdateDecorator;

void RunParticleElement(const CParticleSystemData& element) {
    D3DXVECTOR3 position;
    for (float time : {-1.0f, 0.0f, 0.5f, 1.0f, 100.0f}) {
        element.GetPosition(time, position);
        const CEmitterProperty& emitter = *element.GetEmitterData();
        emitter.GetEmissionCountPerSecond(time);
        emitter.GetLifeTime(time);
        emitter.GetSizeX(time);
    }
    for (uint8_t type = 0; type <= 4; ++type) {
        CParticleInstance particle;
        particle.textureAnimationType = type;
        element.BuildUpdateChain(&particle);
        CParticleInstance copy;
        copy.chainHead = CloneChain(particle.chainHead, &particle, &copy);
        for (float age : {0.0f, 0.25f, 0.5f, 0.99f, 1.0f, 2.0f}) {
            RunChain(particle.chainHead, {age, 0.1f, &particle});
            RunChain(copy.chainHead, {age, 1000.0f, &copy});
        }
        DeleteChain(copy.chainHead);
        DeleteChain(particle.chainHead);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    // The pools keep what they made until shutdown, which a fuzz run has at exit.
    static const int shutdown = std::atexit(CEffectData::DestroySystem);
    (void)shutdown;
    SetRandomSeed(1);
    {
        const std::string script(reinterpret_cast<const char*>(data), size);
        testsupport::PackedFiles packs({{"d:/dorn work/effect/fuzz.mse", script}, {"sound/effect/fuzz.mss", script}});
        if (!packs.IsReady()) return 0;
        CEffectData* effect = CEffectData::New();
        if (effect->LoadScript("d:/dorn work/effect/fuzz.mse")) {
            for (uint32_t i = 0; i < effect->ParticleCount(); ++i) RunParticleElement(*effect->ParticleAt(i));
            effect->ParticleAt(effect->ParticleCount());
        }
        CEffectData::Delete(effect);
    }
    CTextFileLoader::DestroySystem();
    return 0;
}
