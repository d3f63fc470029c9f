/*
 * Reads and writes the client's text settings file and its binary file of window places, and lists
 * the display modes the options offer. The constructor loads the settings, pushes the volumes to
 * the sound manager and then loads the window places. Text is parsed by ReadConfigText through
 * NextWord and StoreKey, and written back by WriteConfigText in a form that parser reads again.
 * m_config holds the edited values and m_applied those last pushed to screen and cursor, so
 * ApplyConfig pushes only what differs between them. EnumerateDisplayModes must run before the
 * resolution lookups return anything but null or 0.
 */
#include "client/app/PythonSystem.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "client/app/PythonApplication.h"
#include "engine/base/FilePath.h"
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
// Lines are read in pieces of at most this many characters; the rest of a longer line is
// read as a line of its own.
constexpr size_t kMaxConfigLineLength = 255;

// The next word of the text (a run of characters that are not white space).
std::string_view NextWord(std::string_view& text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    // Leading white space is skipped, then the word runs to the next space. For example, "
    // WIDTH\t800\n" returns "WIDTH" and leaves "\t800\n" in the text; on an empty or all-space
    // text it returns an empty word.
    size_t length = 0;
    while (length < text.size() && !IsSpace(text[length])) ++length;
    const std::string_view word = text.substr(0, length);
    text.remove_prefix(length);
    return word;
}

// A decimal number as a 64-bit one: optional sign, then digits up to the first other
// character; 0 without digits; the nearest 64-bit value when it does not fit.
int64_t ParseInt64(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    // The sign is consumed; only '-' makes the number negative.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t magnitude = 0;
    // The limit is one larger for negatives, so "-9223372036854775808" fits while
    // "+9223372036854775808" is clamped to 9223372036854775807.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // The test is exact: magnitude*10+digit exceeds limit only when magnitude is above
        // (limit-digit)/10. Once clamped, every further digit keeps the limit, so
        // "99999999999999999999" gives 9223372036854775807.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // The negation is done on the unsigned value; "-5" gives a magnitude of 5, which becomes
    // 2^64-5 and converts to -5.
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// A decimal fraction, written with "." whatever the process locale; 0 when it does not start
// with a number.
float ParseFraction(std::string_view text) {
    // std::from_chars accepts '-' but not '+', so a '+' is dropped here first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    // Characters after the number are ignored, so "0.5x" gives 0.5; no number, or one out of
    // double range, gives 0.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return 0.0f;
    return static_cast<float>(value);
}

// A volume or range: a fraction when written with ".", else an integer n on a 10 dB-like
// scale, 10^(n / 5 - 1) (5 is 1.0), with 0 for 0.
float ParseLevel(std::string_view text) {
    // Examples: "0.25" gives 0.25; "5" gives 10^0 = 1.0; "10" gives 10; "3" gives about 0.398.
    // Text without digits parses as 0 and so gives 0.
    if (text.find('.') != std::string_view::npos) return ParseFraction(text);
    const int64_t n = ParseInt64(text);
    if (n == 0) return 0.0f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(n) / 5.0 - 1.0));
}

void AppendFormat(std::string& text, const char* format, int value) {
    char line[128];
    const int length = std::snprintf(line, sizeof(line), format, value);
    // snprintf returns the length it wanted, so a line cut at the buffer's end appends only the
    // 127 stored characters; a negative return appends nothing.
    if (length > 0) text.append(line, std::min<size_t>(static_cast<size_t>(length), sizeof(line) - 1));
}

// "%.3f" with "." as the decimal mark whatever the process locale.
std::string FormatFraction(float value) {
    char digits[64];
    const auto result =
        std::to_chars(digits, digits + sizeof(digits), static_cast<double>(value), std::chars_format::fixed, 3);
    // When the digits do not fit in the buffer the value is written as "0.000".
    return result.ec == std::errc() ? std::string(digits, result.ptr) : std::string("0.000");
}

// clang-format off
void StoreKey(CPythonSystem::SConfig& config, int& preLoadingDelayTime, std::string_view key, std::string_view value) {
    // The value is parsed once as a number and each key uses it its own way. toInt keeps the low
    // 32 bits, so 4294967295 becomes -1. SOFTWARE_CURSOR and OBJECT_CULLING are set by any
    // non-zero value, the other flags only by exactly 1, so "2" turns those off. Unknown keys are
    // ignored and a repeated key overwrites the earlier one. MUSIC_VOLUME and SHOPNAMES_RANGE go
    // through ParseLevel on the raw text, and SAVE_ID is cut to kMaxSaveIdLength characters.
    const int64_t number = ParseInt64(value);
    const auto toInt = [number] { return static_cast<int32_t>(static_cast<uint32_t>(number)); };
    if (EqualNoCaseASCII(key, "WIDTH")) config.width = static_cast<uint32_t>(number);
    else if (EqualNoCaseASCII(key, "HEIGHT")) config.height = static_cast<uint32_t>(number);
    else if (EqualNoCaseASCII(key, "BPP")) config.bitsPerPixel = static_cast<uint32_t>(number);
    else if (EqualNoCaseASCII(key, "FREQUENCY")) config.refreshRate = static_cast<uint32_t>(number);
    else if (EqualNoCaseASCII(key, "SOFTWARE_CURSOR")) config.softwareCursor = number != 0;
    else if (EqualNoCaseASCII(key, "OBJECT_CULLING")) config.objectCulling = number != 0;
    else if (EqualNoCaseASCII(key, "VISIBILITY")) config.visibility = toInt();
    else if (EqualNoCaseASCII(key, "SHADOW_LEVEL")) config.shadowLevel = toInt();
    else if (EqualNoCaseASCII(key, "MUSIC_VOLUME")) config.musicVolume = ParseLevel(value);
    else if (EqualNoCaseASCII(key, "VOICE_VOLUME")) config.voiceVolume = toInt();
    else if (EqualNoCaseASCII(key, "GAMMA")) config.gamma = toInt();
    else if (EqualNoCaseASCII(key, "IS_SAVE_ID")) config.saveIdFlag = toInt();
    else if (EqualNoCaseASCII(key, "SAVE_ID")) config.saveId = value.substr(0, CPythonSystem::kMaxSaveIdLength);
    else if (EqualNoCaseASCII(key, "PRE_LOADING_DELAY_TIME")) preLoadingDelayTime = toInt();
    else if (EqualNoCaseASCII(key, "WINDOWED")) config.windowed = number == 1;
    else if (EqualNoCaseASCII(key, "DECOMPRESSED_TEXTURE")) config.decompressedTexture = number == 1;
    else if (EqualNoCaseASCII(key, "NO_SOUND_CARD")) config.noSoundCard = number == 1;
    else if (EqualNoCaseASCII(key, "USE_DEFAULT_IME")) config.useDefaultIme = number == 1;
    else if (EqualNoCaseASCII(key, "SOFTWARE_TILING")) config.softwareTiling = static_cast<uint8_t>(number);
    else if (EqualNoCaseASCII(key, "VIEW_CHAT")) config.viewChat = number == 1;
    else if (EqualNoCaseASCII(key, "ALWAYS_VIEW_NAME")) config.alwaysViewName = number == 1;
    else if (EqualNoCaseASCII(key, "SHOW_DAMAGE")) config.showDamage = number == 1;
    else if (EqualNoCaseASCII(key, "SHOW_SALESTEXT")) config.showSalesText = number == 1;
    else if (EqualNoCaseASCII(key, "FOG_MODE_ON")) config.fogMode = number == 1;
    else if (EqualNoCaseASCII(key, "SHOW_MOBLEVEL")) config.showMobLevel = number == 1;
    else if (EqualNoCaseASCII(key, "SHOW_MOBAIFLAG")) config.showMobAiFlag = number == 1;
    else if (EqualNoCaseASCII(key, "SHOPNAMES_RANGE")) config.shopNamesRange = ParseLevel(value);
    else if (EqualNoCaseASCII(key, "SHOW_HIGHLIGHT")) config.showHighlight = number == 1;
}
// clang-format on

void WriteInt32LE(int32_t value, std::string& bytes) {
    uint8_t field[4];
    // The four bytes are appended in the order StoreLE32 puts them in the field.
    StoreLE32(field, static_cast<uint32_t>(value));
    bytes.append(reinterpret_cast<const char*>(field), sizeof field);
}

}  // namespace

// Settings come first so that ApplyVolume pushes the file's volumes; the result of the
// window-place load is kept in m_isInterfaceConfig.
CPythonSystem::CPythonSystem() {
    LoadConfig();
    ApplyVolume();
    m_isInterfaceConfig = LoadInterfaceStatus();
}

CPythonSystem::~CPythonSystem() = default;

void CPythonSystem::ReadConfigText(std::string_view text, SConfig& config, int& preLoadingDelayTime) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // A piece ends after its '\n' or at 255 characters, whichever comes first. A 300-character
        // line is read as 255 characters and then as a 45-character line of its own, whose first
        // word is taken as a key.
        const size_t length = std::min({end == std::string_view::npos ? text.size() : end + 1, kMaxConfigLineLength});
        std::string_view line = text.substr(0, length);
        text.remove_prefix(length);

        const std::string_view key = NextWord(line);
        // A piece without any word, such as a blank or all-space line, ends the reading, so no key
        // after the first blank line is read.
        if (key.empty()) break;
        // A key written without a value (SAVE_ID when no name is saved) has an empty value:
        // the name becomes empty, numbers and flags stay.
        const std::string_view value = NextWord(line);
        // Any other key written without a value leaves the earlier value in config.
        if (!value.empty() || EqualNoCaseASCII(key, "SAVE_ID")) StoreKey(config, preLoadingDelayTime, key, value);
    }
}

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
    if (screen.workWidth > 0 && screen.workHeight > 0) {
        const uint32_t maxWidth = static_cast<uint32_t>(screen.workWidth);
        const uint32_t maxHeight = static_cast<uint32_t>(screen.workHeight);
        if (m_config.width >= maxWidth) m_config.width = maxWidth;
        if (m_config.height >= maxHeight) m_config.height = maxHeight;
    }
    // The loaded values count as applied, so the first ApplyConfig pushes gamma and cursor only if
    // they were edited since.
    m_applied = m_config;
    return true;
}

std::string CPythonSystem::WriteConfigText(const SConfig& config, int preLoadingDelayTime) {
    std::string text;
    // Each value is written as a key, tabs and a value on one line, the form ReadConfigText splits
    // into two words.
    AppendFormat(text, "WIDTH\t\t\t\t\t\t%d\n", static_cast<int32_t>(config.width));
    AppendFormat(text, "HEIGHT\t\t\t\t\t\t%d\n", static_cast<int32_t>(config.height));
    AppendFormat(text, "BPP\t\t\t\t\t\t%d\n", static_cast<int32_t>(config.bitsPerPixel));
    AppendFormat(text, "FREQUENCY\t\t\t\t\t%d\n", static_cast<int32_t>(config.refreshRate));
    AppendFormat(text, "SOFTWARE_CURSOR\t\t\t%d\n", config.softwareCursor);
    AppendFormat(text, "OBJECT_CULLING\t\t\t\t%d\n", config.objectCulling);
    AppendFormat(text, "VISIBILITY\t\t\t\t\t%d\n", config.visibility);
    // The three decimals always put a "." in the value, so ParseLevel reads it back as a fraction;
    // 1.0 is written "1.000" and read as 1.0, not on the integer scale.
    text += "MUSIC_VOLUME\t\t\t\t" + FormatFraction(config.musicVolume) + "\n";
    AppendFormat(text, "VOICE_VOLUME\t\t\t\t%d\n", config.voiceVolume);
    AppendFormat(text, "GAMMA\t\t\t\t\t\t%d\n", config.gamma);
    AppendFormat(text, "IS_SAVE_ID\t\t\t\t\t%d\n", config.saveIdFlag);
    // An empty name writes the key without a value, which ReadConfigText still stores for SAVE_ID,
    // so an empty name stays empty.
    text += "SAVE_ID\t\t\t\t\t" + config.saveId + "\n";
    AppendFormat(text, "PRE_LOADING_DELAY_TIME\t\t%d\n", preLoadingDelayTime);
    AppendFormat(text, "DECOMPRESSED_TEXTURE\t\t%d\n", config.decompressedTexture);
    // Only what differs from the default.
    if (config.windowed) AppendFormat(text, "WINDOWED\t\t\t\t%d\n", 1);
    if (!config.viewChat) AppendFormat(text, "VIEW_CHAT\t\t\t\t%d\n", 0);
    if (!config.alwaysViewName) AppendFormat(text, "ALWAYS_VIEW_NAME\t\t%d\n", config.alwaysViewName);
    if (!config.showDamage) AppendFormat(text, "SHOW_DAMAGE\t\t%d\n", 0);
    if (!config.showSalesText) AppendFormat(text, "SHOW_SALESTEXT\t\t%d\n", 0);
    if (config.fogMode) AppendFormat(text, "FOG_MODE_ON\t\t%d\n", 1);
    AppendFormat(text, "SHOW_MOBLEVEL\t\t%d\n", config.showMobLevel);
    AppendFormat(text, "SHOW_MOBAIFLAG\t\t%d\n", config.showMobAiFlag);
    AppendFormat(text, "USE_DEFAULT_IME\t\t%d\n", config.useDefaultIme);
    AppendFormat(text, "SOFTWARE_TILING\t\t%d\n", config.softwareTiling);
    AppendFormat(text, "SHADOW_LEVEL\t\t\t%d\n", config.shadowLevel);
    AppendFormat(text, "SHOW_HIGHLIGHT\t\t%d\n", config.showHighlight);
    // The final empty line ends reading, as ReadConfigText stops at the first blank line.
    text += "\n";
    return text;
}

bool CPythonSystem::SaveConfig() {
    const std::string text = WriteConfigText(m_config, m_preLoadingDelayTime);
    if (os::WriteFileAtomically(kConfigFileName, text.data(), text.size())) return true;
    // errno is reported as WriteFileAtomically left it.
    TraceError("CPythonSystem::SaveConfig: cannot write %s [%s]", kConfigFileName, std::strerror(errno));
    return false;
}

float CPythonSystem::GetGammaFactor(int gamma) {
    // Gamma 2 and any value outside 0..4 leave the screen as it is.
    constexpr float kFactors[] = {0.4f, 0.7f, 1.0f, 1.2f, 1.4f};
    // Example: gamma 3 gives 1.2; gamma 7 or -1 gives 1.0.
    return gamma >= 0 && gamma < static_cast<int>(std::size(kFactors)) ? kFactors[gamma] : 1.0f;
}

void CPythonSystem::ApplyConfig() {
    // Gamma is pushed only when it changed since the last apply.
    if (m_config.gamma != m_applied.gamma) CScreen::SetGamma(GetGammaFactor(m_config.gamma));
    if (m_config.softwareCursor != m_applied.softwareCursor) {
        // Without an application object the cursor mode is not set, yet m_applied below still
        // records the new value as applied.
        if (CPythonApplication* application = CPythonApplication::InstancePtr())
            application->SetCursorMode(m_config.softwareCursor ? CPythonApplication::CURSOR_MODE_SOFTWARE
                                                               : CPythonApplication::CURSOR_MODE_HARDWARE);
    }
    m_applied = m_config;
    // The volumes are pushed on every apply, changed or not.
    ApplyVolume();
}

void CPythonSystem::ApplyVolume() {
    CSoundManager* sound = CSoundManager::InstancePtr();
    // Without a sound manager the volumes are left unpushed; m_config still holds them for the
    // next call.
    if (!sound) return;
    sound->SetMusicVolume(m_config.musicVolume);
    sound->SetSoundVolumeGrade(m_config.voiceVolume);
}

bool CPythonSystem::LoadInterfaceStatus() {
    std::string bytes;
    // At most kInterfaceStatusSize bytes are read; a shorter file returns false and leaves every
    // window status as it was.
    if (!os::ReadFileBytes(kInterfaceFileName, bytes, kInterfaceStatusSize) || bytes.size() < kInterfaceStatusSize)
        return false;
    CByteReader reader(bytes.data(), bytes.size());
    for (TWindowStatus& status : m_windowStatus)
        for (int32_t& value : status) reader.ReadI32(value);
    return true;
}

void CPythonSystem::SaveInterfaceStatus() {
    // Without a script handler nothing is written, not even the statuses already held.
    if (!m_interfaceHandler.Get()) return;
    // The script runs first, so statuses it stores during the call through SetWindowStatus are in
    // the written file.
    RunObjectMethod(m_interfaceHandler.Get(), "OnSaveInterfaceStatus", nullptr);

    std::string bytes;
    bytes.reserve(kInterfaceStatusSize);
    for (const TWindowStatus& status : m_windowStatus)
        for (int32_t value : status) WriteInt32LE(value, bytes);
    // A failed write is only logged; the statuses stay in memory.
    if (!os::WriteFileAtomically(kInterfaceFileName, bytes.data(), bytes.size()))
        TraceError("Cannot open interface.cfg");
}

void CPythonSystem::SetInterfaceHandler(ScriptHandler handler) { m_interfaceHandler.Set(handler); }

void CPythonSystem::DestroyInterfaceHandler() { m_interfaceHandler.Reset(); }

bool CPythonSystem::SetWindowStatus(int index, const TWindowStatus& status) {
    // Indexes outside 0..WINDOW_MAX_NUM-1 are refused with false and change nothing.
    if (index < 0 || index >= WINDOW_MAX_NUM) return false;
    m_windowStatus[index] = status;
    return true;
}

bool CPythonSystem::GetWindowStatus(int index, TWindowStatus& status) const {
    // On false the caller's status is left untouched.
    if (index < 0 || index >= WINDOW_MAX_NUM) return false;
    status = m_windowStatus[index];
    return true;
}

void CPythonSystem::EnumerateDisplayModes() { EnumerateDisplayModes(window::GetDisplayModes()); }

void CPythonSystem::EnumerateDisplayModes(const std::vector<window::DisplayMode>& modes) {
    m_resolutions.clear();
    for (const window::DisplayMode& mode : modes) {
        // Modes below 800×600, or of a depth other than 16 or 32 bits, are not offered; a negative
        // refresh rate is listed as 0.
        if (mode.width < 800 || mode.height < 600) continue;
        if (mode.bitsPerPixel != 16 && mode.bitsPerPixel != 32) continue;
        const uint32_t width = static_cast<uint32_t>(mode.width);
        const uint32_t height = static_cast<uint32_t>(mode.height);
        const uint32_t bits = static_cast<uint32_t>(mode.bitsPerPixel);
        const uint32_t rate = static_cast<uint32_t>(std::max(mode.refreshRate, 0));

        // Modes are grouped by size and depth in the order the list gives them. For example,
        // 1024×768×32 at 60 and at 75 make one entry with the rates {60, 75}.
        auto listed = std::find_if(m_resolutions.begin(), m_resolutions.end(), [&](const SResolution& r) {
            return r.bitsPerPixel == bits && r.width == width && r.height == height;
        });
        if (listed != m_resolutions.end()) {
            std::vector<uint32_t>& rates = listed->refreshRates;
            // A group keeps at most kMaxFrequencies distinct rates; a repeated rate is not added
            // again.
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
    // No match, or an empty list, gives 0, the same index as the first entry.
    return 0;
}

int CPythonSystem::FindFrequencyIndex(int resolutionIndex) const {
    const SResolution* resolution = GetResolution(resolutionIndex);
    if (!resolution) return 0;
    const auto& rates = resolution->refreshRates;
    const auto found = std::find(rates.begin(), rates.end(), m_config.refreshRate);
    // An unknown resolution index or a rate not in its list gives 0.
    return found == rates.end() ? 0 : static_cast<int>(found - rates.begin());
}

void CPythonSystem::SetSoftwareTiling(bool on) {
    m_config.softwareTiling = on ? SOFTWARE_TILING_ON : SOFTWARE_TILING_OFF;
}

void CPythonSystem::SetShadowLevel(unsigned level) {
    // Levels above kMaxShadowLevel are stored as kMaxShadowLevel; for example, 9 becomes
    // kMaxShadowLevel when that is below 9.
    m_config.shadowLevel = static_cast<int32_t>(std::min<unsigned>(level, kMaxShadowLevel));
    // The background applies the new level to the map here.
}
