#pragma once
// The user's settings: display mode, volumes, camera and visibility options, interface flags
// and the login name to remember. They live in "torva2.cfg" (text, one "KEY value" per line)
// and the scripts' window positions in "interface.cfg" (200 bytes) in the current folder;
// both are replaced whole when written, never left half-written.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/Singleton.h"
#include "engine/script/ScriptObject.h"

namespace window {
struct DisplayMode;
}

class CPythonSystem : public CSingleton<CPythonSystem> {
public:
    enum EWindow {
        WINDOW_STATUS,
        WINDOW_INVENTORY,
        WINDOW_ABILITY,
        WINDOW_SOCIETY,
        WINDOW_JOURNAL,
        WINDOW_COMMAND,
        WINDOW_QUICK,
        WINDOW_GAUGE,
        WINDOW_MINIMAP,
        WINDOW_CHAT,
        WINDOW_MAX_NUM,
    };
    enum ESoftwareTiling : uint8_t { SOFTWARE_TILING_AUTOMATIC, SOFTWARE_TILING_ON, SOFTWARE_TILING_OFF };

    static constexpr size_t kMaxSaveIdLength = 19;
    static constexpr size_t kMaxResolutions = 100;
    static constexpr size_t kMaxFrequencies = 20;
    static constexpr int kMaxShadowLevel = 5;
    static constexpr int kDefaultPreLoadingDelayTime = 20;

    struct SConfig {
        uint32_t width = 1024;
        uint32_t height = 768;
        uint32_t bitsPerPixel = 32;
        uint32_t refreshRate = 0;  // 0: the display's default rate
        bool softwareCursor = false;
        bool objectCulling = true;
        int32_t visibility = 3;
        int32_t shadowLevel = 3;
        float musicVolume = 1.0f;  // 0 to 1
        int32_t voiceVolume = 5;   // grade 0 to 5
        int32_t gamma = 3;         // 0 to 4
        int32_t saveIdFlag = 0;
        std::string saveId;  // at most kMaxSaveIdLength characters
        bool windowed = false;
        bool decompressedTexture = false;
        bool noSoundCard = false;
        bool useDefaultIme = false;
        uint8_t softwareTiling = SOFTWARE_TILING_AUTOMATIC;
        bool viewChat = true;
        bool alwaysViewName = true;
        bool showDamage = true;
        bool showSalesText = true;
        bool fogMode = false;
        bool showMobLevel = true;
        bool showMobAiFlag = true;
        float shopNamesRange = 0.0f;
        bool showHighlight = true;

        bool operator==(const SConfig&) const = default;
    };

    struct SResolution {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t bitsPerPixel = 0;           // 16 or 32
        std::vector<uint32_t> refreshRates;  // at most kMaxFrequencies
    };

    using TWindowStatus = std::array<int32_t, 5>;
    static constexpr size_t kInterfaceStatusSize = WINDOW_MAX_NUM * sizeof(TWindowStatus);  // 200

    // Sets the defaults, reads "torva2.cfg" and "interface.cfg".
    CPythonSystem();
    ~CPythonSystem() override;

    // False when "torva2.cfg" cannot be opened (the defaults stay).
    bool LoadConfig();
    // False when "torva2.cfg" cannot be written.
    bool SaveConfig();
    // Applies what changed since the last apply, then the volumes.
    void ApplyConfig();
    // What the settings ask of the layers above them: the application sets it (software cursor
    // on or off) while it lives; without one a changed cursor setting is only stored.
    using TCursorModeHook = std::function<void(bool software)>;
    void SetCursorModeHook(TCursorModeHook hook) { m_cursorModeHook = std::move(hook); }
    // The same for a new shadow level: the background applies it to the map.
    using TShadowLevelHook = std::function<void()>;
    void SetShadowLevelHook(TShadowLevelHook hook) { m_shadowLevelHook = std::move(hook); }
    // The music volume and the voice volume grade to the sound manager (when there is one).
    void ApplyVolume();

    // True when 200 bytes were read from "interface.cfg".
    bool LoadInterfaceStatus();
    // Only while an interface handler is set: lets it store its windows' positions
    // ("OnSaveInterfaceStatus"), then writes "interface.cfg".
    void SaveInterfaceStatus();
    // None or null sets no handler.
    void SetInterfaceHandler(ScriptHandler handler);
    void DestroyInterfaceHandler();
    bool HasInterfaceHandler() const { return m_interfaceHandler.Get() != nullptr; }
    bool IsInterfaceConfig() const { return m_isInterfaceConfig; }
    // Indexes outside 0..9 are refused (false).
    bool SetWindowStatus(int index, const TWindowStatus& status);
    bool GetWindowStatus(int index, TWindowStatus& status) const;

    // Rebuilds the display-mode list from the window layer.
    void EnumerateDisplayModes();
    // The same from a given list (what the display reports, in its order).
    void EnumerateDisplayModes(const std::vector<window::DisplayMode>& modes);
    size_t GetResolutionCount() const { return m_resolutions.size(); }
    // Null outside the list.
    const SResolution* GetResolution(int index) const;
    // The first listed resolution of the current width, height and bits (0 when none), and
    // the position of the current rate in it (0 when none).
    int FindResolutionIndex() const;
    int FindFrequencyIndex(int resolutionIndex) const;

    // The current record (what the scripts change) and the one last applied.
    SConfig& GetConfig() { return m_config; }
    const SConfig& GetConfig() const { return m_config; }
    const SConfig& GetAppliedConfig() const { return m_applied; }
    int GetPreLoadingDelayTime() const { return m_preLoadingDelayTime; }

    uint32_t GetWidth() const { return m_config.width; }
    uint32_t GetHeight() const { return m_config.height; }
    uint32_t GetBPP() const { return m_config.bitsPerPixel; }
    uint32_t GetFrequency() const { return m_config.refreshRate; }
    bool IsWindowed() const { return m_config.windowed; }
    bool IsNoSoundCard() const { return m_config.noSoundCard; }
    bool IsUseDefaultIME() const { return m_config.useDefaultIme; }
    bool IsAutoTiling() const { return m_config.softwareTiling == SOFTWARE_TILING_AUTOMATIC; }
    bool IsSoftwareTiling() const { return m_config.softwareTiling == SOFTWARE_TILING_ON; }
    bool IsSoftwareCursor() const { return m_config.softwareCursor; }
    int GetShadowLevel() const { return m_config.shadowLevel; }
    bool IsShowDamage() const { return m_config.showDamage; }
    bool IsShowMobLevel() const { return m_config.showMobLevel; }
    bool IsShowMobAIFlag() const { return m_config.showMobAiFlag; }
    bool IsShowHighlight() const { return m_config.showHighlight; }

    // Software tiling on (1) for true, off (2) for false.
    void SetSoftwareTiling(bool on);
    // Levels above kMaxShadowLevel become kMaxShadowLevel.
    void SetShadowLevel(unsigned level);

    // The text form of "torva2.cfg". Reading stops at the first line that holds no word;
    // unknown keys are ignored.
    static void ReadConfigText(std::string_view text, SConfig& config, int& preLoadingDelayTime);
    static std::string WriteConfigText(const SConfig& config, int preLoadingDelayTime);
    // The screen gamma factor of a gamma setting.
    static float GetGammaFactor(int gamma);

private:
    SConfig m_config;
    SConfig m_applied;
    int m_preLoadingDelayTime = kDefaultPreLoadingDelayTime;
    TCursorModeHook m_cursorModeHook;
    TShadowLevelHook m_shadowLevelHook;

    // Does not keep the scripts' interface object alive: once they drop it, nothing is saved.
    CScriptHandlerObject m_interfaceHandler;
    std::array<TWindowStatus, WINDOW_MAX_NUM> m_windowStatus{};
    bool m_isInterfaceConfig = false;

    std::vector<SResolution> m_resolutions;
};

// Registers the script module "systemSetting".
void initsystemSetting();
