/*
 * CPythonSystem keeps the client's settings. At construction it reads the settings file into
 * m_config, applies its volumes and reads the interface window statuses. m_applied mirrors what
 * gamma and cursor were last set to, so ApplyConfig acts only on changes to those, while volumes
 * are always reapplied; SaveConfig writes m_config back. Window statuses live in a fixed-size
 * binary file, written after the script handler has had its chance to update them.
 * EnumerateDisplayModes builds the resolution list that FindResolutionIndex and FindFrequencyIndex
 * search against the current settings.
 */
#include "client/base/PythonSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/base/Utils.h"
#include "engine/graphics/Screen.h"
#include "engine/script/PythonCall.h"
#include "engine/sound/SoundManager.h"
#include "platform/os/ByteReader.h"
#include "platform/os/File.h"
#include "platform/window/Window.h"

namespace {

constexpr char kConfigFileName[] = "torva2.cfg";
constexpr char kInterfaceFileName[] = "interface.cfg";
// Settings files hold a few dozen short lines; more than this is not read.
constexpr size_t kMaxConfigFileSize = 1 << 20;
// StoreLE32 puts the bytes in little-endian order whatever the host is, so the file layout does
// not depend on the machine.
void WriteInt32LE(int32_t value, std::string& bytes) {
    uint8_t field[4];
    StoreLE32(field, static_cast<uint32_t>(value));
    bytes.append(reinterpret_cast<const char*>(field), sizeof field);
}

}  // namespace

CPythonSystem::CPythonSystem() {
    // LoadConfig runs first so that ApplyVolume uses the file's volumes; when the file is missing,
    // m_config's initial values are applied.
    LoadConfig();
    ApplyVolume();
    m_isInterfaceConfig = LoadInterfaceStatus();
}

CPythonSystem::~CPythonSystem() = default;

bool CPythonSystem::LoadConfig() {
    std::string bytes;
    if (!os::ReadFileBytes(kConfigFileName, bytes, kMaxConfigFileSize)) return false;
    // Read as a text file: a line ends with LF, CR LF counting as LF.
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text.push_back(bytes[i]);
    ReadConfigText(text, m_config, m_preLoadingDelayTime);

    // A window never exceeds the desktop's area for windows (unknown when no display answers).
    const window::ScreenMetrics screen = m_config.windowed ? window::GetScreenMetrics() : window::ScreenMetrics{};
    // When not windowed no metrics are asked for. The clamp needs both sizes positive, so a
    // display that does not answer leaves the size as read.
    if (screen.workWidth > 0 && screen.workHeight > 0) {
        const uint32_t maxWidth = static_cast<uint32_t>(screen.workWidth);
        const uint32_t maxHeight = static_cast<uint32_t>(screen.workHeight);
        if (m_config.width >= maxWidth) m_config.width = maxWidth;
        if (m_config.height >= maxHeight) m_config.height = maxHeight;
    }
    // Marking the loaded values as applied makes ApplyConfig act only on values changed after
    // loading.
    m_applied = m_config;
    return true;
}

bool CPythonSystem::SaveConfig() {
    const std::string text = WriteConfigText(m_config, m_preLoadingDelayTime);
    if (os::WriteFileAtomically(kConfigFileName, text.data(), text.size())) return true;
    TraceError("CPythonSystem::SaveConfig: cannot write %s [%s]", kConfigFileName, std::strerror(errno));
    return false;
}

float CPythonSystem::GetGammaFactor(int gamma) {
    // Gamma 2 and any value outside 0..4 leave the screen as it is.
    constexpr float kFactors[] = {0.4f, 0.7f, 1.0f, 1.2f, 1.4f};
    // Example: gamma 0 gives 0.4 and gamma 4 gives 1.4, while -1 or 5 give 1.0.
    return gamma >= 0 && gamma < static_cast<int>(std::size(kFactors)) ? kFactors[gamma] : 1.0f;
}

void CPythonSystem::ApplyConfig() {
    if (m_config.gamma != m_applied.gamma) CScreen::SetGamma(GetGammaFactor(m_config.gamma));
    // Without a cursor hook the change is still recorded as applied below, so it is not tried
    // again later.
    if (m_config.softwareCursor != m_applied.softwareCursor && m_cursorModeHook)
        m_cursorModeHook(m_config.softwareCursor);
    m_applied = m_config;
    ApplyVolume();
}

void CPythonSystem::ApplyVolume() {
    CSoundManager* sound = CSoundManager::InstancePtr();
    if (!sound) return;
    sound->SetMusicVolume(m_config.musicVolume);
    sound->SetSoundVolumeGrade(m_config.voiceVolume);
}

bool CPythonSystem::LoadInterfaceStatus() {
    std::string bytes;
    // The read is capped at the exact size and a shorter file is refused, so a partial file never
    // sets some windows and leaves others.
    if (!os::ReadFileBytes(kInterfaceFileName, bytes, kInterfaceStatusSize) || bytes.size() < kInterfaceStatusSize)
        return false;
    CByteReader reader(bytes.data(), bytes.size());
    for (TWindowStatus& status : m_windowStatus)
        for (int32_t& value : status) reader.ReadI32(value);
    return true;
}

void CPythonSystem::SaveInterfaceStatus() {
    if (!m_interfaceHandler.Get()) return;
    // The script runs first so it can store the current window positions through SetWindowStatus
    // before they are written. With no handler nothing is saved.
    RunObjectMethod(m_interfaceHandler.Get(), "OnSaveInterfaceStatus", nullptr);

    std::string bytes;
    bytes.reserve(kInterfaceStatusSize);
    for (const TWindowStatus& status : m_windowStatus)
        for (int32_t value : status) WriteInt32LE(value, bytes);
    if (!os::WriteFileAtomically(kInterfaceFileName, bytes.data(), bytes.size()))
        TraceError("Cannot open interface.cfg");
}

void CPythonSystem::SetInterfaceHandler(ScriptHandler handler) { m_interfaceHandler.Set(handler); }

void CPythonSystem::DestroyInterfaceHandler() { m_interfaceHandler.Reset(); }

bool CPythonSystem::SetWindowStatus(int index, const TWindowStatus& status) {
    if (index < 0 || index >= WINDOW_MAX_NUM) return false;
    m_windowStatus[index] = status;
    return true;
}

bool CPythonSystem::GetWindowStatus(int index, TWindowStatus& status) const {
    if (index < 0 || index >= WINDOW_MAX_NUM) return false;
    status = m_windowStatus[index];
    return true;
}

void CPythonSystem::EnumerateDisplayModes() { EnumerateDisplayModes(window::GetDisplayModes()); }

void CPythonSystem::EnumerateDisplayModes(const std::vector<window::DisplayMode>& modes) {
    m_resolutions.clear();
    for (const window::DisplayMode& mode : modes) {
        // Example: 1024x768 at 32 bits reported at 60, 75 and 60 Hz gives one entry with rates
        // {60, 75}. 640x480 modes and 24-bit modes are skipped.
        if (mode.width < 800 || mode.height < 600) continue;
        if (mode.bitsPerPixel != 16 && mode.bitsPerPixel != 32) continue;
        const uint32_t width = static_cast<uint32_t>(mode.width);
        const uint32_t height = static_cast<uint32_t>(mode.height);
        const uint32_t bits = static_cast<uint32_t>(mode.bitsPerPixel);
        // A negative refresh rate is stored as 0.
        const uint32_t rate = static_cast<uint32_t>(std::max(mode.refreshRate, 0));

        auto listed = std::find_if(m_resolutions.begin(), m_resolutions.end(), [&](const SResolution& r) {
            return r.bitsPerPixel == bits && r.width == width && r.height == height;
        });
        if (listed != m_resolutions.end()) {
            std::vector<uint32_t>& rates = listed->refreshRates;
            if (rates.size() < kMaxFrequencies && std::find(rates.begin(), rates.end(), rate) == rates.end())
                rates.push_back(rate);
        } else if (m_resolutions.size() < kMaxResolutions) {
            m_resolutions.push_back({width, height, bits, {rate}});
        }
    }
}

const CPythonSystem::SResolution* CPythonSystem::GetResolution(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_resolutions.size()) return nullptr;
    return &m_resolutions[static_cast<size_t>(index)];
}

int CPythonSystem::FindResolutionIndex() const {
    for (size_t i = 0; i < m_resolutions.size(); ++i) {
        const SResolution& r = m_resolutions[i];
        if (r.width == m_config.width && r.height == m_config.height && r.bitsPerPixel == m_config.bitsPerPixel)
            return static_cast<int>(i);
    }
    // Falls back to index 0 when the settings match no listed mode. With an empty list,
    // GetResolution(0) then gives null.
    return 0;
}

int CPythonSystem::FindFrequencyIndex(int resolutionIndex) const {
    const SResolution* resolution = GetResolution(resolutionIndex);
    if (!resolution) return 0;
    const auto& rates = resolution->refreshRates;
    const auto found = std::find(rates.begin(), rates.end(), m_config.refreshRate);
    return found == rates.end() ? 0 : static_cast<int>(found - rates.begin());
}

void CPythonSystem::SetSoftwareTiling(bool on) {
    m_config.softwareTiling = on ? SOFTWARE_TILING_ON : SOFTWARE_TILING_OFF;
}

void CPythonSystem::SetShadowLevel(unsigned level) {
    // A level above kMaxShadowLevel stores the maximum. The hook runs only after the new level is
    // in place.
    m_config.shadowLevel = static_cast<int32_t>(std::min<unsigned>(level, kMaxShadowLevel));
    if (m_shadowLevelHook) m_shadowLevelHook();
}
