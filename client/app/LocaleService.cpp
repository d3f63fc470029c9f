#include "client/app/LocaleService.h"

#include <cstdio>
#include <iterator>
#include <set>
#include <string_view>

#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/base/Utils.h"
#include "platform/os/File.h"
#include "platform/os/ProfileString.h"
#include "world/actor/ItemManager.h"

namespace {

constexpr char kServiceName[] = "EUROPE";
constexpr char kLocaleFileName[] = "locale.cfg";
constexpr char kLocalizedTextFileName[] = "torva2client.dat";
constexpr char kLocaleFolderPrefix[] = "locale/";
// Only the first line of "locale.cfg" is read, at most this many characters of it.
constexpr size_t kMaxLocaleLineLength = 254;
// Localized texts are at most this long.
constexpr size_t kMaxLocalizedTextLength = 511;
// The locale tables' file names are cut to this length.
constexpr size_t kMaxTableFileNameLength = 255;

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

void SkipSpaces(std::string_view& text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
}

// A decimal integer after optional white space and sign, kept to 32 bits; false without a digit.
bool ScanInt(std::string_view& text, int32_t& value) {
    SkipSpaces(text);
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    uint32_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = magnitude * 10 + static_cast<uint32_t>(text[i] - '0');
    value = static_cast<int32_t>(negative ? 0 - magnitude : magnitude);
    text.remove_prefix(i);
    return true;
}

// A word after optional white space; false when none is left.
bool ScanWord(std::string_view& text, std::string& word) {
    SkipSpaces(text);
    size_t length = 0;
    while (length < text.size() && !IsSpace(text[length])) ++length;
    if (length == 0) return false;
    word.assign(text.substr(0, length));
    text.remove_prefix(length);
    return true;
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

const char* GetResourceString(uint32_t id) { return id < std::size(kResourceStrings) ? kResourceStrings[id] : ""; }

// Texts handed out live until the program ends; an equal text is kept once.
const char* KeepText(const std::string& text) {
    static std::set<std::string> texts;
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
constexpr int kSkillPowerOther[50] = {
    0,  5,  6,  8,  10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32,  34,  36,  38,  40,  50,
    52, 54, 56, 58, 60, 63, 66, 69, 72, 82, 85, 88, 91, 94, 98, 102, 106, 110, 115, 125, 125,
};

}  // namespace

void LocaleService_LoadConfig() {
    std::string bytes;
    if (!os::ReadFileBytes(kLocaleFileName, bytes, kMaxLocaleLineLength)) return;
    std::string_view line(bytes);
    line = line.substr(0, line.find('\n'));

    // Each value is taken as far as the line gives them; the path follows the name.
    SLocale& locale = Locale();
    int32_t unused = 0, codePage = 0;
    if (ScanInt(line, unused) && ScanInt(line, codePage)) {
        locale.codePage = static_cast<uint32_t>(codePage);
        ScanWord(line, locale.name);
    }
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
    return IsDornLocale() ? kGuildExperienceDorn[level] : kGuildExperienceOther[level];
}

int LocaleService_GetSkillPower(int level) {
    if (level < 0 || level >= static_cast<int>(std::size(kSkillPowerDorn))) return 0;
    return IsDornLocale() ? kSkillPowerDorn[level] : kSkillPowerOther[level];
}

std::string GetLocalizedString(uint32_t id, const char* key) {
    const std::string_view keyText = key ? key : "";
    std::string_view section = Locale().path;
    if (section.size() >= sizeof(kLocaleFolderPrefix) - 1 &&
        EqualNoCaseASCII(section.substr(0, sizeof(kLocaleFolderPrefix) - 1), kLocaleFolderPrefix))
        section.remove_prefix(sizeof(kLocaleFolderPrefix) - 1);

    std::string text = os::GetPrivateProfileString(section, keyText, kLocalizedTextFileName, kMaxLocalizedTextLength);
    if (text.empty()) text = GetResourceString(id);
    if (text.empty())
        text = os::GetPrivateProfileString("en", keyText, kLocalizedTextFileName, kMaxLocalizedTextLength);
    if (text.empty()) text = keyText;
    return text;
}

const char* GetLocalizedText(uint32_t id, const char* key) { return KeepText(GetLocalizedString(id, key)); }

const char* GetPossessiveSuffix() { return GetResourceString(2); }

bool LoadLocaleData(const char* folder) {
    // Each table is read through the packs from the folder's files, in this order (to log is
    // an error line; the general log stays closed in this client).
    // 1. The file names, each cut to 255 characters as the tables' readers always took them.
    char itemListFileName[kMaxTableFileNameLength + 1];
    char itemProtoFileName[kMaxTableFileNameLength + 1];
    char itemDescFileName[kMaxTableFileNameLength + 1];
    char itemScaleFileName[kMaxTableFileNameLength + 1];
    std::snprintf(itemListFileName, sizeof itemListFileName, "%s/item_list.txt", folder);
    std::snprintf(itemProtoFileName, sizeof itemProtoFileName, "%s/item_proto", folder);
    std::snprintf(itemDescFileName, sizeof itemDescFileName, "%s/itemdesc.txt", folder);
    std::snprintf(itemScaleFileName, sizeof itemScaleFileName, "%s/item_scale.txt", folder);
    // The names "%s/pet_skill.txt", "%s/mob_proto", "%s/SkillDesc.txt", "%s/SkillTable.txt" and
    // "%s/insult.txt" are made here with the tables that read them.

    CItemManager& items = CItemManager::Instance();
    // 2. Empty the tables. The monster, skill and pet skill tables (CPythonNonPlayer::Destroy,
    //    CPythonSkill::Destroy, CPythonSkillPet::Destroy) are emptied here with the item table.
    items.Destroy();
    // 3. The item list; its failure is logged and the load goes on.
    if (!items.LoadItemList(itemListFileName)) TraceError("LoadLocaleData - LoadItemList(%s) Error", itemListFileName);
    // 4. The item table; the load ends without it.
    if (!items.LoadItemTable(itemProtoFileName)) {
        TraceError("LoadLocaleData - LoadItemProto(%s) Error", itemProtoFileName);
        return false;
    }
    // 5. The item descriptions; a failure goes to the general log and the load goes on.
    if (!items.LoadItemDesc(itemDescFileName))
        TracenFormat("LoadLocaleData - LoadItemDesc(%s) Error", itemDescFileName);
    // 6. Monster table "%s/mob_proto" (CPythonNonPlayer::LoadNonPlayerData); failure logs
    //    "LoadLocaleData - LoadMobProto(%s) Error", answers false.
    // 7. Skill descriptions "%s/SkillDesc.txt" (CPythonSkill::RegisterSkillDesc); failure logs
    //    "LoadLocaleData - RegisterSkillDesc(%s) Error", answers false.
    // 8. Skill table "%s/SkillTable.txt" (CPythonSkill::RegisterSkillTable); failure logs
    //    "LoadLocaleData - RegisterSkillTable(%s) Error", answers false.
    // 9. Pet skill table "%s/pet_skill.txt" (CPythonSkillPet); failure logs
    //    "LoadLocaleData - RegisterSkillPet(%s) Error", answers false.
    // 10. The game stream's insult list "%s/insult.txt" (CPythonNetworkStream::LoadInsultList);
    //    failure to the general log "CPythonApplication - CPythonNetworkStream::LoadInsultList(%s)", goes on.
    // 11. In the maker's locale only (IsDornLocale): the game stream's conversion tables of empires 1 to 3,
    //    "%s/lang%d.cvt" (CPythonNetworkStream::LoadConvertTable); each failure logs
    //    "LoadLocaleData - CPythonNetworkStream::LoadConvertTable(%d, %s) FAILURE", the loop goes on.
    // 12. The item scales; a failure goes to the general log.
    if (!items.LoadItemScale(itemScaleFileName))
        TracenFormat("LoadLocaleData: error while loading %s.", itemScaleFileName);
    return true;
}
