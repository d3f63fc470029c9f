/*
 * Holds the client's locale in one lazily built record, which LocaleService_LoadConfig fills from
 * the locale settings file and ForceSetLocale can overwrite. The locale name decides, through
 * IsDornLocale, which of two guild-experience and skill-power tables is used. Localized texts are
 * looked up in a profile file by section and key, falling back to built-in texts and then an
 * English section. GetLocalizedText interns the result, so callers may keep the pointer.
 */
#include "client/base/LocaleService.h"

#include <cstdio>
#include <iterator>
#include <set>
#include <string_view>

#include "client/base/LocaleConfig.h"
#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/base/Utils.h"
#include "platform/os/File.h"
#include "platform/os/ProfileString.h"

namespace {

constexpr char kServiceName[] = "EUROPE";
constexpr char kLocaleFileName[] = "locale.cfg";
constexpr char kLocalizedTextFileName[] = "torva2client.dat";
constexpr char kLocaleFolderPrefix[] = "locale/";
// Localized texts are at most this long.
constexpr size_t kMaxLocalizedTextLength = 511;

struct SLocale {
    uint32_t codePage = 949;
    std::string name = "dorn";
    std::string path = "locale/dorn";
    bool kalumen = false;
};

SLocale& Locale() {
    static SLocale locale;
    return locale;
}

// The built-in texts by id (0 has none).
constexpr const char* kResourceStrings[] = {
    "",
    "Torva 2",
    "'s",
    "IDS_WARN_BAD_DRIVER",
    "IDS_WARN_NO_TNL",
    "Cannot read %s file",
    "File '%s' is not latest version. Please launch patcher.",
    "Please run patcher.",
};

// Ids past the table give the empty text, which makes GetLocalizedString fall through to its next
// source.
const char* GetResourceString(uint32_t id) { return id < std::size(kResourceStrings) ? kResourceStrings[id] : ""; }

// Texts handed out live until the program ends; an equal text is kept once.
const char* KeepText(const std::string& text) {
    static std::set<std::string> texts;
    // std::set nodes never move and nothing is erased, so each returned pointer stays valid while
    // more texts are added. An equal text returns the pointer of the copy already stored.
    return texts.insert(text).first->c_str();
}

constexpr uint32_t kGuildExperienceDorn[] = {
    0,       15000,   45000,   90000,   160000,  235000,  325000,  430000,  550000,   685000,   835000,
    1000000, 1500000, 2100000, 2800000, 3600000, 4500000, 6500000, 8000000, 10000000, 42000000,
};
constexpr uint32_t kGuildExperienceOther[] = {
    0,      6000,   18000,  36000,   64000,   94000,   130000,  172000,  220000,  274000,   334000,
    400000, 600000, 840000, 1120000, 1440000, 1800000, 2600000, 3200000, 4000000, 16800000,
};
static_assert(std::size(kGuildExperienceDorn) == 21 && std::size(kGuildExperienceOther) == 21);

// Levels 42 to 49 give 0.
constexpr int kSkillPowerDorn[50] = {
    0,  5,  7,  9,  11, 13, 15, 17, 19, 20, 22, 24, 26, 28, 30, 32,  34,  36,  38,  40,  50,
    52, 55, 58, 61, 63, 66, 69, 72, 75, 80, 82, 84, 87, 90, 95, 100, 110, 120, 130, 150, 150,
};
// Like the first table, this one lists only 42 values, so the remaining eight elements are zero.
constexpr int kSkillPowerOther[50] = {
    0,  5,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32,  34,  36,  38,  40,  50,
    52, 54, 56, 58, 60, 63, 66, 69, 72, 82, 85, 88, 91, 94, 98, 102, 106, 110, 115, 125, 125,
};

}  // namespace

void LocaleService_LoadConfig() {
    std::string bytes;
    // A missing or unreadable file returns before the path is rebuilt, so all three defaults are
    // kept.
    if (!os::ReadFileBytes(kLocaleFileName, bytes, kMaxLocaleConfigLength)) return;
    // The path follows the name, read or kept.
    SLocale& locale = Locale();
    ReadLocaleConfig(bytes, locale.codePage, locale.name);
    // The path is rebuilt even when the line gives no numbers; for example, name "dorn" gives
    // "locale/dorn".
    locale.path = kLocaleFolderPrefix + locale.name;
}

const char* LocaleService_GetName() { return kServiceName; }
uint32_t LocaleService_GetCodePage() { return Locale().codePage; }
const char* LocaleService_GetLocaleName() { return Locale().name.c_str(); }
const char* LocaleService_GetLocalePath() { return Locale().path.c_str(); }

void LocaleService_ForceSetLocale(const char* name, const char* path) {
    Locale().name = name ? name : "";
    Locale().path = path ? path : "";
}

void LocaleService_SetKALUMEN(bool on) { Locale().kalumen = on; }

bool IsDornLocale() { return EqualNoCaseASCII(kServiceName, "DORN") || EqualNoCaseASCII(Locale().name, "dorn"); }
bool IsKALUMENMode() { return IsDornLocale(); }
bool IsEuropeLocale() { return EqualNoCaseASCII(kServiceName, "EUROPE"); }

uint32_t LocaleService_GetGuildLevelExperience(int level) {
    if (level < 0 || level >= static_cast<int>(std::size(kGuildExperienceDorn))) return 0;
    // Example: level 5 gives 235000 under the "dorn" locale and 94000 otherwise.
    return IsDornLocale() ? kGuildExperienceDorn[level] : kGuildExperienceOther[level];
}

int LocaleService_GetSkillPower(int level) {
    if (level < 0 || level >= static_cast<int>(std::size(kSkillPowerDorn))) return 0;
    return IsDornLocale() ? kSkillPowerDorn[level] : kSkillPowerOther[level];
}

std::string GetLocalizedString(uint32_t id, const char* key) {
    const std::string_view keyText = key ? key : "";
    std::string_view section = Locale().path;
    // The prefix is matched without regard to case, so "locale/dorn" gives section "dorn". A
    // forced path that does not start with the prefix is used whole as the section.
    if (section.size() >= sizeof(kLocaleFolderPrefix) - 1 &&
        EqualNoCaseASCII(section.substr(0, sizeof(kLocaleFolderPrefix) - 1), kLocaleFolderPrefix))
        section.remove_prefix(sizeof(kLocaleFolderPrefix) - 1);

    std::string text = os::GetPrivateProfileString(section, keyText, kLocalizedTextFileName, kMaxLocalizedTextLength);
    if (text.empty()) text = GetResourceString(id);
    // Order matters: any non-empty built-in text wins over the English section, so only ids that
    // give "" reach it.
    if (text.empty())
        text = os::GetPrivateProfileString("en", keyText, kLocalizedTextFileName, kMaxLocalizedTextLength);
    if (text.empty()) text = keyText;
    return text;
}

const char* GetLocalizedText(uint32_t id, const char* key) { return KeepText(GetLocalizedString(id, key)); }

const char* GetPossessiveSuffix() { return GetResourceString(2); }
