// The settings text of "torva2.cfg" (CPythonSystem::ReadConfigText and WriteConfigText), apart
// from the settings object so its fuzz target needs nothing else of the client.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "client/base/PythonSystem.h"
#include "engine/base/FilePath.h"
#include "engine/base/Utils.h"

namespace {

// Lines are read in pieces of at most this many characters; the rest of a longer line is
// read as a line of its own.
constexpr size_t kMaxConfigLineLength = 255;

// The next word of the text (a run of characters that are not white space).
std::string_view NextWord(std::string_view& text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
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
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t magnitude = 0;
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// A decimal fraction, written with "." whatever the process locale; 0 when it does not start
// with a number.
float ParseFraction(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return 0.0f;
    return static_cast<float>(value);
}

// A volume or range: a fraction when written with ".", else an integer n on a 10 dB-like
// scale, 10^(n / 5 - 1) (5 is 1.0), with 0 for 0.
float ParseLevel(std::string_view text) {
    if (text.find('.') != std::string_view::npos) return ParseFraction(text);
    const int64_t n = ParseInt64(text);
    if (n == 0) return 0.0f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(n) / 5.0 - 1.0));
}

void AppendFormat(std::string& text, const char* format, int value) {
    char line[128];
    const int length = std::snprintf(line, sizeof(line), format, value);
    if (length > 0) text.append(line, std::min<size_t>(static_cast<size_t>(length), sizeof(line) - 1));
}

// "%.3f" with "." as the decimal mark whatever the process locale.
std::string FormatFraction(float value) {
    char digits[64];
    const auto result =
        std::to_chars(digits, digits + sizeof(digits), static_cast<double>(value), std::chars_format::fixed, 3);
    return result.ec == std::errc() ? std::string(digits, result.ptr) : std::string("0.000");
}

// clang-format off
void StoreKey(CPythonSystem::SConfig& config, int& preLoadingDelayTime, std::string_view key, std::string_view value) {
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

}  // namespace

void CPythonSystem::ReadConfigText(std::string_view text, SConfig& config, int& preLoadingDelayTime) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const size_t length = std::min({end == std::string_view::npos ? text.size() : end + 1, kMaxConfigLineLength});
        std::string_view line = text.substr(0, length);
        text.remove_prefix(length);

        const std::string_view key = NextWord(line);
        if (key.empty()) break;
        // A key written without a value (SAVE_ID when no name is saved) has an empty value:
        // the name becomes empty, numbers and flags stay.
        const std::string_view value = NextWord(line);
        if (!value.empty() || EqualNoCaseASCII(key, "SAVE_ID")) StoreKey(config, preLoadingDelayTime, key, value);
    }
}

std::string CPythonSystem::WriteConfigText(const SConfig& config, int preLoadingDelayTime) {
    std::string text;
    AppendFormat(text, "WIDTH\t\t\t\t\t\t%d\n", static_cast<int32_t>(config.width));
    AppendFormat(text, "HEIGHT\t\t\t\t\t\t%d\n", static_cast<int32_t>(config.height));
    AppendFormat(text, "BPP\t\t\t\t\t\t%d\n", static_cast<int32_t>(config.bitsPerPixel));
    AppendFormat(text, "FREQUENCY\t\t\t\t\t%d\n", static_cast<int32_t>(config.refreshRate));
    AppendFormat(text, "SOFTWARE_CURSOR\t\t\t%d\n", config.softwareCursor);
    AppendFormat(text, "OBJECT_CULLING\t\t\t\t%d\n", config.objectCulling);
    AppendFormat(text, "VISIBILITY\t\t\t\t\t%d\n", config.visibility);
    text += "MUSIC_VOLUME\t\t\t\t" + FormatFraction(config.musicVolume) + "\n";
    AppendFormat(text, "VOICE_VOLUME\t\t\t\t%d\n", config.voiceVolume);
    AppendFormat(text, "GAMMA\t\t\t\t\t\t%d\n", config.gamma);
    AppendFormat(text, "IS_SAVE_ID\t\t\t\t\t%d\n", config.saveIdFlag);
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
    text += "\n";
    return text;
}
