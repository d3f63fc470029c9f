// The readers of the skill table's files: "SkillDesc.txt" makes the records, "SkillTable.txt"
// completes them, a key file adds one skill; and the dump "test.txt".
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "client/base/LocaleService.h"
#include "client/player/PythonSkill.h"
#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/MemoryTextFileLoader.h"
#include "engine/base/NumberText.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/TextSplit.h"
#include "engine/base/VaskPackManager.h"
#include "engine/graphics/GraphicImage.h"
#include "platform/os/File.h"

namespace {

// Columns of "SkillDesc.txt".
enum ESkillDescColumn : size_t {
    // The gaps are the column groups that the code reads by offset. DESC_CONDITION1 reads three
    // condition columns, 6 to 8, and column 9 is not read. Three affect groups of three columns
    // run from DESC_AFFECT1 at 17 through 25. DESC_LEVEL_LIMIT at 26 comes right after them.
    DESC_INDEX = 0,
    DESC_TYPE = 1,
    DESC_NAME = 2,
    DESC_GRADE1_NAME = 3,
    DESC_GRADE2_NAME = 4,
    DESC_DESCRIPTION = 5,
    DESC_CONDITION1 = 6,
    DESC_ATTRIBUTES = 10,
    DESC_NEED_WEAPONS = 11,
    DESC_ICON = 12,
    DESC_MOTION = 13,
    DESC_GRADE_MOTION_COUNT = 14,
    DESC_TARGET_COUNT = 15,
    DESC_MOTION_LOOP_COUNT = 16,
    DESC_AFFECT1 = 17,
    DESC_LEVEL_LIMIT = 26,
    DESC_MAX_LEVEL = 27,
};

// Columns of "SkillTable.txt", which has exactly this many.
enum ESkillTableColumn : size_t {
    // Only these columns are read. ReadSkillTableLine drops any line whose field count is not
    // TABLE_COLUMN_COUNT, so every index below is in range on the lines it handles.
    TABLE_INDEX = 0,
    TABLE_MAX_LEVEL = 4,
    TABLE_LEVEL_LIMIT = 5,
    TABLE_AFFECT_FORMULA = 7,
    TABLE_NEED_SP = 8,
    TABLE_DURATION = 9,
    TABLE_CONTINUATION_SP = 10,
    TABLE_COOL_TIME = 11,
    TABLE_RANGE = 25,
    TABLE_COLUMN_COUNT = 27,
};

constexpr size_t kAffectColumnCount = 3;  // text, minimum, maximum
// This is both the number of affect groups read from one SkillDesc line and the number written for
// each line of the dump.
constexpr size_t kDescAffectCount = 3;
// The one skill whose icons live in the support folder and are graded whatever its type.
constexpr uint32_t kSupportIconSkill = 130;
// Skills whose affect formulas "SkillTable.txt" leaves alone.
constexpr uint32_t kKeepAffectSkill = 34;
// Both ends are included, so skills 151 through 157, seven in all, keep their affects, along with
// kKeepAffectSkill.
constexpr uint32_t kKeepAffectFirst = 151;
constexpr uint32_t kKeepAffectLast = 157;
// Whose affect values are three hits.
constexpr uint32_t kTripleAffectSkill = 1;

// "%s[%s] exceeds the grade limit [%d]." in code page 949, as the line is written.
constexpr const char* kGradeLimitMessage =
    "%s[%s] \xb0\xa1 \xb5\xee\xb1\xde \xc1\xa6\xc7\xd1[%d]\xc0\xbb \xb3\xd1\xbe\xee\xb0\xac\xbd\xc0\xb4\xcf\xb4\xd9.";

// Returns false when the pack manager singleton is absent or the name is null. On success, data
// points into the mapped file, so both callers parse it before their CMappedFile goes out of
// scope.
bool ReadPackFile(CMappedFile& file, const char* fileName, const void** data) {
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    return packs && fileName && packs->Get(file, fileName, data);
}

// Only the bytes A to Z change. Other bytes, including code-page text, pass through unchanged, so
// type names match case-insensitively only for ASCII letters.
std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The field, or an empty one past the line's end (a line may stop after any column).
const std::string& Field(const std::vector<std::string>& fields, size_t column) {
    // The empty string is a function-local static, so a reference to it stays valid after the
    // call. A line cut short before a column therefore reads as an empty field, not as an error.
    static const std::string kEmpty;
    return column < fields.size() ? fields[column] : kEmpty;
}

CGraphicImage* FindIcon(const std::string& fileName) { return CGraphicImage::Find(fileName.c_str()); }

// Icons from "SkillDesc.txt": graded ones (_01 to _03) or one for the skill and its grades.
void LoadDescIcons(CPythonSkill::SSkillRecord& record, const std::string& typeText, const std::string& baseName) {
    std::string folder;
    bool graded = false;
    // Skill 130 skips the type-to-folder lookup and always gets graded icons, even when its type
    // is not active.
    if (record.index == kSupportIconSkill) {
        folder = std::string(CPythonSkill::UI_FOLDER) + "skill/common/support/";
        graded = true;
    } else {
        const char* iconFolder = CPythonSkill::FindIconFolder(typeText);
        // When the type has no folder, or the type is NONE, the record's icon pointers are left as
        // they were.
        if (!iconFolder || record.type == CPythonSkill::SKILL_TYPE_NONE) return;
        folder = std::string(CPythonSkill::UI_FOLDER) + "skill/" + iconFolder + "/";
        // Only active skills get one icon per grade. The other types share a single image across
        // the record and all its grades.
        graded = record.type == CPythonSkill::SKILL_TYPE_ACTIVE;
    }
    if (graded) {
        for (size_t grade = 0; grade < CPythonSkill::SKILL_GRADE_COUNT; ++grade) {
            char suffix[8];
            // Grade numbers in file names start at 1 and use two digits. For base "fire", grade 0
            // gives "fire_01.sub" and grade 1 gives "fire_02.sub". On this path record.iconImage
            // itself is not set.
            std::snprintf(suffix, sizeof suffix, "_%02zu", grade + 1);
            record.grades[grade].iconImage = FindIcon(folder + baseName + suffix + ".sub");
        }
        return;
    }
    CGraphicImage* image = FindIcon(folder + baseName + ".sub");
    record.iconImage = image;
    // The single image fills every grade slot as well, so a lookup by grade returns the same icon
    // as the record.
    for (size_t grade = 0; grade < CPythonSkill::SKILL_GRADE_COUNT; ++grade) record.grades[grade].iconImage = image;
}

// Each "|"-separated name ORs in its bit. Unknown names are logged and skipped. Bits from an
// earlier line with the same index stay set, because bits are only ever added.
void ReadDescAttributes(CPythonSkill::SSkillRecord& record, const std::string& list) {
    for (const std::string& name : SplitSkillList(list)) {
        uint32_t bit = 0;
        if (CPythonSkill::FindAttribute(name, bit)) {
            record.attributes |= bit;
        } else {
            TraceError("CPythonSkill::RegisterSkillDesc(dwSkillIndex=%d) - Strange Skill Attribute(%s)",
                       static_cast<int>(record.index), name.c_str());
        }
    }
}

// Works the same way as ReadDescAttributes, but for needWeapons and the need-weapon table.
void ReadDescNeedWeapons(CPythonSkill::SSkillRecord& record, const std::string& list) {
    for (const std::string& name : SplitSkillList(list)) {
        uint32_t bit = 0;
        if (CPythonSkill::FindNeedWeapon(name, bit)) {
            record.needWeapons |= bit;
        } else {
            TraceError("CPythonSkill::RegisterSkillDesc(dwSkillIndex=%d) - Strange Skill Need Weapon(%s)",
                       static_cast<int>(record.index), name.c_str());
        }
    }
}

// The key as the locale's code page names it ("949name"), then the plain key.
bool FindLocaleKey(const CTextFileLoader& loader, const char* key, bool plainFallback, std::string& foundKey) {
    // With code page 949 and key "name", the first try is "949name", and "name" is tried only when
    // plainFallback is set. On success foundKey holds the key that matched. When neither key
    // exists, foundKey keeps the locale key, and that is what RegisterSkill's error message
    // prints.
    char localeKey[64];
    std::snprintf(localeKey, sizeof localeKey, "%u%s", LocaleService_GetCodePage(), key);
    foundKey = localeKey;
    const CTokenVector* values = nullptr;
    if (loader.FindKeyValues(foundKey, &values)) return true;
    if (!plainFallback || !loader.FindKeyValues(key, &values)) return false;
    foundKey = key;
    return true;
}

// Returns null when neither key exists. The second lookup repeats the first one under the key that
// matched, only to get its values.
const CTokenVector* FindLocaleValues(const CTextFileLoader& loader, const char* key, bool plainFallback) {
    std::string foundKey;
    const CTokenVector* values = nullptr;
    if (FindLocaleKey(loader, key, plainFallback, foundKey)) loader.FindKeyValues(foundKey, &values);
    return values;
}

// Turns "icon/skill/fire.sub" into "fire". A name with no slash, or whose last slash is its first
// character, comes back whole with its extension.
std::string IconBaseName(const std::string& iconFileName) {
    const size_t slash = iconFileName.rfind('/');
    if (slash == std::string::npos || slash == 0) return iconFileName;
    const std::string_view fileName = std::string_view(iconFileName).substr(slash + 1);
    // The extension's four characters go; a shorter name leaves nothing.
    return fileName.size() > 4 ? std::string(fileName.substr(0, fileName.size() - 4)) : std::string();
}

}  // namespace

// Splits the list on "|" with ScanQuotedTokens.
std::vector<std::string> SplitSkillList(std::string_view text) {
    std::vector<std::string> tokens;
    ScanQuotedTokens(text, "|", tokens, true);
    return tokens;
}

// Replaces matches left to right without overlap, and never rescans inserted text. Replacing "atk"
// with "minatk" in "atk+atk" gives "minatk+minatk". An empty pattern returns the text unchanged,
// because otherwise every position would match.
std::string ReplaceAllText(std::string_view text, std::string_view pattern, std::string_view replacement) {
    if (pattern.empty()) return std::string(text);
    std::string result;
    size_t from = 0;
    for (size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, from)) {
        result.append(text.substr(from, at - from));
        result.append(replacement);
        from = at + pattern.size();
    }
    result.append(text.substr(from));
    return result;
}

// A file the pack manager cannot supply returns false, and nothing is logged here.
bool CPythonSkill::RegisterSkillDesc(const char* fileName) {
    CMappedFile file;
    const void* data = nullptr;
    if (!ReadPackFile(file, fileName, &data)) return false;
    return RegisterSkillDescFromMemory(data, file.Size());
}

// Lines that SplitLineByTab rejects are skipped. Loading stops only when ReadSkillDescLine returns
// false. Records from earlier lines stay in the table.
bool CPythonSkill::RegisterSkillDescFromMemory(const void* data, size_t size) {
    CMemoryTextFileLoader lines;
    lines.Bind(size, data);
    std::vector<std::string> fields;
    for (size_t line = 0; line < lines.GetLineCount(); ++line) {
        if (!lines.SplitLineByTab(line, fields)) continue;
        if (!ReadSkillDescLine(line, fields)) return false;
    }
    return true;
}

// Returns false only for a grade motion count above SKILL_EFFECT_COUNT. Every other bad line is
// logged and returns true, so the file keeps loading.
bool CPythonSkill::ReadSkillDescLine(size_t line, const std::vector<std::string>& fields) {
    // Messages here use 1-based line numbers, while ReadSkillTableLine reports the 0-based index.
    const int lineNumber = static_cast<int>(line + 1);
    const size_t n = fields.size();
    if (n == 0) {
        TraceError("SkillDesc.line(%d).NO_VNUM_ERROR\n", lineNumber);
        return true;
    }
    // The value is cut to 32 bits, and an index that reads as 0 skips the line.
    const uint32_t skillIndex = static_cast<uint32_t>(StringToInt64(fields[DESC_INDEX]));
    if (skillIndex == 0) {
        TraceError("SkillDesc.line(%d).NO_INDEX_ERROR\n", lineNumber);
        return true;
    }
    // This is checked before the record is looked up, so a line with only an index leaves the
    // table unchanged.
    if (n < 2) {
        TraceError("SkillDesc.line(%d).NO_JOB_ERROR\n", lineNumber);
        return true;
    }

    // A second line of an index works on the same record.
    SSkillRecord& record = m_skillData[skillIndex];
    // The map's operator[] above has already inserted the entry. A line whose type is rejected
    // below still leaves a record with only its index set.
    record.index = skillIndex;

    const std::string& typeText = fields[DESC_TYPE];
    // The type is matched in lower case, but the icon folder is looked up with the spelling from
    // the file.
    const std::string lowerType = ToLowerAscii(typeText);
    if (!FindSkillType(lowerType, record.type)) {
        TraceError("CPythonSkill::RegisterSkillDesc(dwSkillIndex=%d, strType=%s).STRANGE_SKILL_TYPE",
                   static_cast<int>(skillIndex), lowerType.c_str());
        return true;
    }

    const std::string& name = Field(fields, DESC_NAME);
    record.name = name;
    record.grades[0].name = name;
    const std::string& grade1Name = Field(fields, DESC_GRADE1_NAME);
    const std::string& grade2Name = Field(fields, DESC_GRADE2_NAME);
    // Grades 1 and 2 fall back to the base name when their column is empty. Name "Slash" with an
    // empty column 3 makes grade 1 "Slash" too.
    record.grades[1].name = grade1Name.empty() ? name : grade1Name;
    record.grades[2].name = grade2Name.empty() ? name : grade2Name;
    record.description = Field(fields, DESC_DESCRIPTION);

    // Conditions are replaced on each line, unlike affects. A repeated index keeps only the
    // conditions of its last line.
    record.conditions.clear();
    for (size_t column = DESC_CONDITION1; column < DESC_CONDITION1 + 3; ++column) {
        if (!Field(fields, column).empty()) record.conditions.push_back(Field(fields, column));
    }

    ReadDescAttributes(record, Field(fields, DESC_ATTRIBUTES));
    ReadDescNeedWeapons(record, Field(fields, DESC_NEED_WEAPONS));
    LoadDescIcons(record, typeText, Field(fields, DESC_ICON));

    // An empty motion column sets noMotion to 1 and motion 0. A line that ends before the column
    // resets motionIndex to 0 and leaves noMotion alone.
    if (n > DESC_MOTION) {
        const std::string& motion = fields[DESC_MOTION];
        record.noMotion = motion.empty() ? 1 : 0;
        record.motionIndex = static_cast<uint16_t>(StringToInt64(motion));
    } else {
        record.motionIndex = 0;
    }
    // Lines too short for these columns leave the earlier formulas untouched.
    if (n > DESC_TARGET_COUNT) record.targetCountFormula = fields[DESC_TARGET_COUNT];
    if (n > DESC_MOTION_LOOP_COUNT) record.motionLoopCountFormula = fields[DESC_MOTION_LOOP_COUNT];

    // newAffects is emptied here and is not filled anywhere in this reader.
    record.newAffects.clear();
    // Affects add up: a repeated index appends more.
    for (size_t affect = 0; affect < kDescAffectCount; ++affect) {
        // Group a starts at 17 + 3a, so the text columns are 17, 20 and 23, each followed by its
        // minimum and maximum. A group whose text column is empty is skipped, and the groups after
        // it are still read.
        const size_t column = DESC_AFFECT1 + affect * kAffectColumnCount;
        if (Field(fields, column).empty()) continue;
        record.affects.push_back({fields[column], Field(fields, column + 1), Field(fields, column + 2)});
    }

    if (n > DESC_GRADE_MOTION_COUNT) {
        const std::string& countText = fields[DESC_GRADE_MOTION_COUNT];
        const int64_t count = StringToInt64(countText);
        // A count above the limit stops the whole file with the localized message below, which
        // prints the name, the raw text and the limit.
        if (count > static_cast<int64_t>(SKILL_EFFECT_COUNT)) {
            TraceError(kGradeLimitMessage, record.name.c_str(), countText.c_str(),
                       static_cast<int>(SKILL_EFFECT_COUNT));
            return false;
        }
        // A negative count gives no grade a motion of its own.
        const size_t ownMotions = count > 0 ? static_cast<size_t>(count) : 0;
        for (size_t grade = 0; grade < SKILL_EFFECT_COUNT; ++grade) {
            // Grades below the count step by SKILL_GRADEGAP from the base motion, and the rest
            // reuse the base. With base 100, a gap of 5 and a count of 2, grade 0 gets 100, grade
            // 1 gets 105, and every later grade gets 100. Grade 0 never steps.
            const uint16_t step = grade < ownMotions ? static_cast<uint16_t>(SKILL_GRADEGAP * grade) : 0;
            record.grades[grade].motionIndex = static_cast<uint16_t>(record.motionIndex + step);
        }
    }

    // The level limit is read before the max level, because an empty max level falls back on it.
    if (n > DESC_LEVEL_LIMIT) record.levelLimit = static_cast<uint8_t>(StringToInt64(fields[DESC_LEVEL_LIMIT]));
    if (n > DESC_MAX_LEVEL) {
        const std::string& maxLevel = fields[DESC_MAX_LEVEL];
        if (!maxLevel.empty())
            record.maxLevel = static_cast<uint8_t>(StringToInt64(maxLevel));
        else
            record.maxLevel = record.levelLimit > 1 ? record.levelLimit : 20;
    }
    return true;
}

bool CPythonSkill::RegisterSkillTable(const char* fileName) {
    CMappedFile file;
    const void* data = nullptr;
    if (!ReadPackFile(file, fileName, &data)) return false;
    return RegisterSkillTableFromMemory(fileName, data, file.Size());
}

// Bad lines are only traced, so this returns true once the data is bound. It only completes
// records that SkillDesc made, so it has to run after RegisterSkillDesc.
bool CPythonSkill::RegisterSkillTableFromMemory(const char* fileName, const void* data, size_t size) {
    CMemoryTextFileLoader lines;
    lines.Bind(size, data);
    std::vector<std::string> fields;
    for (size_t line = 0; line < lines.GetLineCount(); ++line) {
        if (!lines.SplitLineByTab(line, fields)) continue;
        ReadSkillTableLine(fileName, line, fields);
    }
    return true;
}

void CPythonSkill::ReadSkillTableLine(const char* fileName, size_t line, const std::vector<std::string>& fields) {
    const int lineIndex = static_cast<int>(line);
    // The exact-count test also guarantees that every fields[...] access below is in range.
    if (fields.size() != TABLE_COLUMN_COUNT) {
        TraceFormat("CPythonSkill::RegisterSkillTable(%s) - Strange Token Count [Line:%d / TokenCount:%d]\n", fileName,
                    lineIndex, static_cast<int>(fields.size()));
        return;
    }
    const uint32_t skillIndex = static_cast<uint32_t>(StringToInt64(fields[TABLE_INDEX]));
    // The table never creates records. An index that SkillDesc did not define is traced and
    // ignored.
    auto found = m_skillData.find(skillIndex);
    if (found == m_skillData.end()) {
        TraceFormat("CPythonSkill::RegisterSkillTable(%s) - NOT EXIST SkillDesc [Vnum:%d Line:%d]\n", fileName,
                    static_cast<int>(skillIndex), lineIndex);
        return;
    }
    SSkillRecord& record = found->second;

    // Empty columns keep the SkillDesc values. The duration formula is the exception: it is always
    // overwritten, even with empty text.
    if (!fields[TABLE_NEED_SP].empty()) record.needSPFormula = fields[TABLE_NEED_SP];
    if (!fields[TABLE_COOL_TIME].empty()) record.coolTimeFormula = fields[TABLE_COOL_TIME];
    if (!fields[TABLE_CONTINUATION_SP].empty()) record.continuationSPFormula = fields[TABLE_CONTINUATION_SP];
    if (!fields[TABLE_RANGE].empty()) record.range = static_cast<uint32_t>(StringToInt64(fields[TABLE_RANGE]));
    record.durationFormula = fields[TABLE_DURATION];
    if (!fields[TABLE_MAX_LEVEL].empty()) {
        const uint32_t maxLevel = static_cast<uint32_t>(StringToInt64(fields[TABLE_MAX_LEVEL]));
        // Values of 0 and 1 keep the current max level. Larger values are cut to 8 bits.
        if (maxLevel > 1) record.maxLevel = static_cast<uint8_t>(maxLevel);
    }
    // The level limit changes only when the record already has one above 1, so SkillDesc limits of
    // 0 or 1 survive.
    if (!fields[TABLE_LEVEL_LIMIT].empty() && record.levelLimit > 1)
        record.levelLimit = static_cast<uint8_t>(StringToInt64(fields[TABLE_LEVEL_LIMIT]));

    const bool keepsAffect =
        skillIndex == kKeepAffectSkill || (skillIndex >= kKeepAffectFirst && skillIndex <= kKeepAffectLast);
    // Only the first affect is rewritten, and only when the record has one, the mode is not
    // KALUMEN and the skill is not one of the kept skills.
    if (record.affects.empty() || IsKALUMENMode() || keepsAffect) return;
    const std::string& formula = fields[TABLE_AFFECT_FORMULA];
    SAffectDescription& affect = record.affects.front();
    // A formula that uses none of the three terms stands as the minimum, and the maximum is
    // cleared.
    if (formula.find("atk") == std::string::npos && formula.find("mwep") == std::string::npos &&
        formula.find("number") == std::string::npos) {
        affect.minFormula = formula;
        affect.maxFormula.clear();
        return;
    }
    // The random term and the attack points read the low or the high end of their range.
    affect.minFormula =
        ReplaceAllText(ReplaceAllText(ReplaceAllText(formula, "number", "min"), "atk", "minatk"), "mwep", "minmwep");
    affect.maxFormula =
        ReplaceAllText(ReplaceAllText(ReplaceAllText(formula, "number", "max"), "atk", "maxatk"), "mwep", "maxmwep");
    // Both ends get "* 3" appended with no leading space, so "minatk" becomes "minatk* 3".
    // Formulas without the three terms returned earlier and are not tripled.
    if (skillIndex == kTripleAffectSkill) {
        affect.minFormula += "* 3";
        affect.maxFormula += "* 3";
    }
}

// Parses a key file into a fresh record. try_emplace inserts only when the index is new. If a
// record from SkillDesc or an earlier call already exists, it is kept, the parsed one is dropped,
// and the call still returns true.
bool CPythonSkill::RegisterSkill(uint32_t skillIndex, const char* fileName) {
    CTextFileLoader loader;
    if (!fileName || !loader.Load(fileName)) {
        TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s) - Failed to find file",
                   static_cast<int>(skillIndex), fileName ? fileName : "");
        return false;
    }
    SSkillRecord record;
    if (!ReadSkillKeys(skillIndex, fileName, loader, record)) return false;
    m_skillData.try_emplace(skillIndex, std::move(record));
    return true;
}

// The same as RegisterSkill, but the loader reads the given buffer. fileName serves as the
// loader's name and appears in the messages.
bool CPythonSkill::RegisterSkillFromMemory(uint32_t skillIndex, const char* fileName, const void* data, size_t size) {
    CTextFileLoader loader;
    if (!loader.LoadFromMemory(fileName, data, size)) {
        TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s) - Failed to find file",
                   static_cast<int>(skillIndex), fileName);
        return false;
    }
    SSkillRecord record;
    if (!ReadSkillKeys(skillIndex, fileName, loader, record)) return false;
    m_skillData.try_emplace(skillIndex, std::move(record));
    return true;
}

// The keys type, name and iconfilename are required, in that order. If any is missing the call
// returns false and the caller discards the record. Every other key is optional.
bool CPythonSkill::ReadSkillKeys(uint32_t skillIndex, const char* fileName, const CTextFileLoader& loader,
                                 SSkillRecord& record) {
    const int index = static_cast<int>(skillIndex);
    record.index = skillIndex;

    std::string typeText;
    if (!loader.ReadKeyString("type", typeText)) {
        TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s) - Failed to find key [type]", index,
                   fileName);
        return false;
    }
    if (!FindSkillType(ToLowerAscii(typeText), record.type)) {
        TraceError("Strange Skill Type - CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s)", index,
                   fileName);
        return false;
    }

    const CTokenVector* values = nullptr;
    // The same values pointer is reused for both lookups. Unknown names are logged without the
    // name itself.
    if (loader.FindKeyValues("attribute", &values)) {
        for (const std::string& name : *values) {
            uint32_t bit = 0;
            if (FindAttribute(name, bit))
                record.attributes |= bit;
            else
                TraceError("Strange Skill Attribute - CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s)",
                           index, fileName);
        }
    }
    if (loader.FindKeyValues("needweapon", &values)) {
        for (const std::string& name : *values) {
            uint32_t bit = 0;
            if (FindNeedWeapon(name, bit))
                record.needWeapons |= bit;
            else
                TraceError("Strange Skill Need Weapon - CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s)",
                           index, fileName);
        }
    }

    std::string nameKey;
    // When neither key exists, the message shows the locale-prefixed key.
    if (!FindLocaleKey(loader, "name", true, nameKey) || !loader.ReadKeyString(nameKey, record.name)) {
        TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s) - Failed to find [%s]", index,
                   fileName, nameKey.c_str());
        return false;
    }
    std::string descriptionKey;
    if (FindLocaleKey(loader, "description", true, descriptionKey))
        loader.ReadKeyString(descriptionKey, record.description);

    std::string iconFileName;
    if (!loader.ReadKeyString("iconfilename", iconFileName)) {
        TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s) - Failed to find [iconfilename]",
                   index, fileName);
        return false;
    }
    // Unlike SkillDesc, this stores the icon path under UI_FOLDER. MakeTestDump derives its icon
    // column from this path.
    record.iconFileName = std::string(UI_FOLDER) + iconFileName;
    record.iconImage = FindIcon(record.iconFileName);

    if (const CTokenVector* conditions = FindLocaleValues(loader, "conditiondata", true))
        record.conditions.assign(conditions->begin(), conditions->end());
    if (const CTokenVector* affects = FindLocaleValues(loader, "affectdata", true)) {
        // Three values an affect; a rest of one or two is no affect.
        for (size_t at = 0; at + kAffectColumnCount <= affects->size(); at += kAffectColumnCount)
            record.affects.push_back({(*affects)[at], (*affects)[at + 1], (*affects)[at + 2]});
    }
    // Grade data has no plain-key fallback, so only the locale-prefixed key counts. Values come in
    // pairs of name and icon path. A wrong count is logged, but complete pairs are still used, so
    // five values fill grades 0 and 1.
    if (const CTokenVector* grades = FindLocaleValues(loader, "gradedata", false)) {
        if (grades->size() != SKILL_GRADE_COUNT * 2)
            TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%d, c_szFileName=%s) - Strange Grade Data Count",
                       index, fileName);
        for (size_t grade = 0; grade < SKILL_GRADE_COUNT && grade * 2 + 1 < grades->size(); ++grade) {
            record.grades[grade].name = (*grades)[grade * 2];
            record.grades[grade].iconImage = FindIcon(std::string(UI_FOLDER) + (*grades)[grade * 2 + 1]);
        }
    }

    // These keys are optional, and their results are ignored.
    loader.ReadKeyString("cooltimeformula", record.coolTimeFormula);
    loader.ReadKeyString("targetcountformula", record.targetCountFormula);
    loader.ReadKeyString("motionloopcountformula", record.motionLoopCountFormula);
    loader.ReadKeyString("needspformula", record.needSPFormula);
    loader.ReadKeyString("continuationspformula", record.continuationSPFormula);
    loader.ReadKeyDWORD("range", record.range);
    loader.ReadKeyByte("maxlevel", record.maxLevel);
    loader.ReadKeyByte("leveluppoint", record.levelUpPoint);
    loader.ReadKeyWord("motionindex", record.motionIndex);
    loader.ReadKeyWord("motionindexforme", record.motionIndexForMe);
    return true;
}

// Writes one tab-separated line per record, in map order. Its columns follow SkillDesc from the
// name through the motion, shifted two to the left because the index and type are not written.
// Column 12 holds motionIndexForMe.
std::string CPythonSkill::MakeTestDump() const {
    std::string dump;
    for (const auto& [skillIndex, record] : m_skillData) {
        std::vector<std::string> fields = {record.name, "", "", record.description};
        // Four condition columns are written, matching the four SkillDesc columns from 6 to 9.
        // Conditions beyond four are dropped.
        for (size_t condition = 0; condition < 4; ++condition)
            fields.push_back(condition < record.conditions.size() ? record.conditions[condition] : "");
        fields.push_back(JoinAttributeNames(record.attributes));
        fields.push_back(JoinNeedWeaponNames(record.needWeapons));
        fields.push_back(IconBaseName(record.iconFileName));
        fields.push_back(std::to_string(record.motionIndex));
        // motionIndexForMe values of 0 and 1 print as an empty field.
        fields.push_back(record.motionIndexForMe > 1 ? std::to_string(record.motionIndexForMe) : "");
        for (size_t affect = 0; affect < kDescAffectCount; ++affect) {
            // A missing affect adds one empty field, not three, so the total field count depends
            // on how many affects the record has.
            if (affect >= record.affects.size()) {
                fields.emplace_back();
                continue;
            }
            fields.push_back(record.affects[affect].text);
            fields.push_back(record.affects[affect].minFormula);
            fields.push_back(record.affects[affect].maxFormula);
        }
        // Fields are joined with tabs, with no tab at the end. Tabs or newlines inside a field are
        // written as they are.
        for (size_t field = 0; field < fields.size(); ++field) {
            if (field > 0) dump += '\t';
            dump += fields[field];
        }
        dump += '\n';
    }
    return dump;
}

// Writes to the relative path "test.txt", replacing any existing file. A failed open or write is
// only logged.
void CPythonSkill::Test() const {
    const std::string dump = MakeTestDump();
    os::File file;
    if (!file.Open("test.txt", os::FileAccess::ReadWrite, os::FileCreation::CreateAlways) ||
        !file.Write(dump.data(), dump.size()))
        TraceError("CPythonSkill::Test: cannot write [test.txt]");
}
