/*
 * Runs the 32 positional voices on a single provider and listener. Initialize picks the provider
 * by name from the system's list, opens it along with a listener, and readies the voices.
 * GetInstance answers an index, which the sound manager keeps and later turns back into a voice
 * through GetInstanceByIndex. The listener setters pass positions and directions on with z
 * flipped.
 */
#include "engine/sound/SoundManager3D.h"

#include "engine/base/Log.h"

bool CSoundManager3D::Initialize() {
    CSoundBase::Initialize();
    // A provider already chosen means the manager has started before; the start is still counted.
    if (ms_provider) return true;

    sound::System& system = sound::GetSystem();
    ms_providers = system.EnumerateProviders();
    // At most kMaxProviderCount entries are kept, so a matching provider listed past that cut is
    // never found.
    if (ms_providers.size() > kMaxProviderCount) ms_providers.resize(kMaxProviderCount);
    sound::Provider chosen;
    for (const sound::ProviderInfo& info : ms_providers)
        if (info.name == sound::kPositionalProviderName) {
            chosen = info.provider;
            break;
        }
    if (!chosen || !system.OpenProvider(chosen)) {
        // Undoes the counted start; m_initialized stays false, so a later Destroy does nothing.
        CSoundBase::Destroy();
        return false;
    }
    ms_provider = chosen;
    m_listener = system.OpenListener(ms_provider);
    SetListenerPosition(0.0f, 0.0f, 0.0f);
    for (CSoundInstance3D& instance : m_instances) instance.Initialize();
    m_initialized = true;
    return true;
}

void CSoundManager3D::Destroy() {
    if (!m_initialized) return;
    for (CSoundInstance3D& instance : m_instances) instance.Destroy();
    sound::System& system = sound::GetSystem();
    system.CloseListener(m_listener);
    m_listener = {};
    system.CloseProvider(ms_provider);
    // Closed, so no longer chosen: a later start opens it again.
    ms_provider = {};
    CSoundBase::Destroy();
    m_initialized = false;
}

int32_t CSoundManager3D::GetInstance(std::string_view fileName) {
    CSoundData* data = GetSoundData(fileName);
    // Example: a counter of 40 starts at 40 % 32 = 8 and checks 8 to 31, then 0 to 7.
    const uint32_t start = ms_rotation3D++;
    for (uint32_t k = 0; k < kInstanceCount; ++k) {
        const uint32_t index = (start + k) % kInstanceCount;
        if (!m_instances[index].IsDone()) continue;
        // The first idle voice decides the result: if its sound fails to load, the search ends
        // with -1 instead of trying the remaining voices.
        if (m_instances[index].SetSound(data)) return static_cast<int32_t>(index);
        TraceError("CSoundManager3D::GetInstance (filename: %.*s)", static_cast<int>(fileName.size()), fileName.data());
        return -1;
    }
    return -1;
}

CSoundInstance3D* CSoundManager3D::GetInstanceByIndex(int32_t index) {
    return index >= 0 && static_cast<uint32_t>(index) < kInstanceCount ? &m_instances[static_cast<uint32_t>(index)]
                                                                       : nullptr;
}

void CSoundManager3D::SetListenerPosition(float x, float y, float z) {
    // Example: (1, 2, 3) reaches the sound layer as (1, 2, -3); the orientation vectors below get
    // the same flip, so they match the positions.
    if (m_listener) sound::GetSystem().SetListenerPosition(m_listener, x, y, -z);
}

void CSoundManager3D::SetListenerOrientation(float frontX, float frontY, float frontZ, float upX, float upY,
                                             float upZ) {
    if (m_listener) sound::GetSystem().SetListenerOrientation(m_listener, frontX, frontY, -frontZ, upX, upY, -upZ);
}
