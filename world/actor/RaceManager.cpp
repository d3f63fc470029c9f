/*
 * Keeps one pooled race data per race number and hands it to actors, creating it on a script's
 * request or loading it lazily on first lookup. GetRaceDataPointer falls through to __LoadRace,
 * which turns the registered race name (and source name) into candidate folders from
 * __GetRaceFolders, loads the first race file that succeeds, then __LoadMotionList parses the
 * folder's motion list into mode 1. The name and source-name tables must be filled before a lookup
 * that needs loading. Race data in m_RaceDataMap is owned here and goes back to its pool through
 * CRaceData::Delete in Destroy.
 */
#include "world/actor/RaceManager.h"

#include <cctype>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/MemoryTextFileLoader.h"
#include "engine/base/NumberText.h"
#include "engine/base/VaskPackManager.h"
#include "world/actor/RaceData.h"

namespace {

// These must match the table below: 5 is FRONT_DAMAGE, 13 NORMAL_ATTACK and 25 SPAWN, and mode 1
// is the only mode the motion list fills.
constexpr uint16_t kMotionModeGeneral = 1;
constexpr uint16_t kMotionDamage = 5;
constexpr uint16_t kMotionNormalAttack = 13;
constexpr uint16_t kMotionSpawn = 25;

// Several names share one index (WAIT, WAIT1 and WAIT2 are all 1), so each such line is added as
// one more weighted sub-motion of that index rather than replacing it.
const std::unordered_map<std::string, uint32_t>& MotionNameTable() {
    // Built on first use and kept for the life of the process.
    static const std::unordered_map<std::string, uint32_t> table = {
        {"WAIT", 1},
        {"WAIT1", 1},
        {"WAIT2", 1},
        {"WALK", 2},
        {"WALK1", 2},
        {"WALK2", 2},
        {"RUN", 3},
        {"RUN1", 3},
        {"RUN2", 3},
        {"FRONT_DAMAGE", 5},
        {"FRONT_DAMAGE1", 5},
        {"FRONT_DAMAGE2", 5},
        {"FRONT_DAMAGE3", 5},
        {"FRONT_KNOCKDOWN", 6},
        {"FRONT_KNOCKDOWN1", 6},
        {"FRONT_STANDUP", 7},
        {"FRONT_STANDUP1", 7},
        {"BACK_DAMAGE", 8},
        {"BACK_DAMAGE1", 8},
        {"BACK_KNOCKDOWN", 9},
        {"BACK_KNOCKDOWN1", 9},
        {"BACK_STANDUP", 10},
        {"BACK_STANDUP1", 10},
        {"DEAD", 11},
        {"FRONT_DEAD", 11},
        {"FRONT_DEAD1", 11},
        {"FRONT_DEAD2", 11},
        {"BACK_DEAD", 12},
        {"BACK_DEAD1", 12},
        {"BACK_DEAD2", 12},
        {"NORMAL_ATTACK", 13},
        {"NORMAL_ATTACK1", 13},
        {"NORMAL_ATTACK2", 13},
        {"COMBO_ATTACK", 14},
        {"COMBO_ATTACK1", 15},
        {"COMBO_ATTACK2", 16},
        {"SPAWN", 25},
        {"STOP", 32},
        {"SPECIAL", 33},
        {"SPECIAL1", 34},
        {"SPECIAL2", 35},
        {"SPECIAL3", 36},
        {"SPECIAL4", 37},
        {"SPECIAL5", 38},
        {"SKILL1", 171},
        {"SKILL2", 172},
        {"SKILL3", 173},
        {"SKILL4", 174},
        {"SKILL5", 175},
    };
    return table;
}

const char* const kDataRoot = "d:/dorn work/";

// One motion-list line as the fields "%s %s %s %d" scan: the fields the line supplies replace
// the kept ones, the rest keep the previous line's values.
struct SMotionListFields {
    std::string name;
    std::string fileName;
    int32_t percentage = 0;

    // False for a blank line, which names nothing (the text after a file's last line break
    // is one) and must not register the line before it a second time.
    bool Scan(const std::string& line) {
        // Works like sscanf with "%s %s %s %d": whitespace separates tokens, and the first token
        // is read and dropped.
        size_t at = 0;
        auto nextToken = [&](std::string& token) {
            while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
            if (at >= line.size()) return false;
            const size_t start = at;
            while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at]))) ++at;
            token.assign(line, start, at - start);
            return true;
        };
        std::string first, number;
        if (!nextToken(first)) return false;
        // Fields are filled in order and kept when the line runs out, so a line "x WAIT" sets the
        // name to WAIT but keeps the previous file name and percentage; such a line still
        // registers.
        if (!nextToken(name) || !nextToken(fileName) || !nextToken(number)) return true;
        // "%d" takes an optional sign and digits; without a digit the value is kept.
        size_t digit = (number[0] == '+' || number[0] == '-') ? 1 : 0;
        if (digit < number.size() && std::isdigit(static_cast<unsigned char>(number[digit])))
            percentage = static_cast<int32_t>(StringToInt64(number));
        return true;
    }
};

}  // namespace

CRaceManager::CRaceManager() = default;

// Returns every race data to its pool.
CRaceManager::~CRaceManager() { Destroy(); }

// A second creation of the same number is logged and ignored, leaving the existing data as it is.
void CRaceManager::CreateRace(uint32_t race) {
    if (m_RaceDataMap.count(race)) {
        TraceError("RaceManager::CreateRace : Race %u already created", race);
        return;
    }
    CRaceData* data = CRaceData::New();
    data->SetRace(race);
    m_RaceDataMap.emplace(race, data);
    TracenFormat("CRaceManager::CreateRace(dwRaceIndex=%d)", static_cast<int>(race));
}

// An unknown number leaves the previous selection in place.
void CRaceManager::SelectRace(uint32_t race) {
    const auto found = m_RaceDataMap.find(race);
    if (found != m_RaceDataMap.end()) m_pSelectedRaceData = found->second;
}

// A failed load is not stored, so every later request for that number searches the folders again.
bool CRaceManager::GetRaceDataPointer(uint32_t race, CRaceData** data) {
    const auto found = m_RaceDataMap.find(race);
    if (found != m_RaceDataMap.end()) {
        *data = found->second;
        return true;
    }
    CRaceData* loaded = __LoadRace(race);
    if (!loaded) return false;
    m_RaceDataMap.emplace(race, loaded);
    *data = loaded;
    return true;
}

void CRaceManager::RegisterRaceName(uint32_t race, const char* name) {
    m_kMap_dwRaceKey_stRaceName.emplace(race, name);
}

void CRaceManager::RegisterRaceSrcName(const char* name, const char* sourceName) {
    m_kMap_stRaceName_stSrcName.emplace(name, sourceName);
}

void CRaceManager::SetPathName(const char* pathName) { m_strPathName = pathName; }

// An empty name reads its terminator at [0] and gives the path name alone.
const char* CRaceManager::GetFullPath(const char* fileName) {
    m_strFullPath = fileName[0] == '.' ? std::string(fileName) : m_strPathName + fileName;
    return m_strFullPath.c_str();
}

void CRaceManager::SetRaceHeight(uint32_t race, float height) { m_kMap_dwRaceKey_fRaceHeight.emplace(race, height); }

float CRaceManager::GetRaceHeight(uint32_t race) const {
    const auto found = m_kMap_dwRaceKey_fRaceHeight.find(race);
    return found == m_kMap_dwRaceKey_fRaceHeight.end() ? 0.0f : found->second;
}

// Clearing the selection keeps it from pointing at data already back in the pool.
void CRaceManager::Destroy() {
    for (auto& [race, data] : m_RaceDataMap) CRaceData::Delete(data);
    m_RaceDataMap.clear();
    m_pSelectedRaceData = nullptr;
}

// The branch order matters: 14000-14999 and 20043 are tested before the 9001-and-up case would
// catch them, and 8507 and 8510 before the 8001 case. Race 34010 gives npc_pet first and then
// npc_pet again later in the list; race 1500 starts with monster2.
std::vector<std::string> CRaceManager::__GetRaceFolders(uint32_t race) {
    std::vector<const char*> folders;
    if ((race >= 14000 && race <= 14999) || race == 20043)
        folders = {"guild", "npc", "npc_mount", "npc_pet", "npc2", "monster", "monster2"};
    else if (race >= 30000) {
        if (race >= 34001 && race <= 34065) folders.push_back("npc_pet");
        for (const char* folder : {"npc2", "npc", "npc_mount", "npc_pet", "monster", "monster2", "guild"})
            folders.push_back(folder);
    } else if (race >= 9001)
        folders = {"npc", "npc_mount", "npc_pet", "npc2", "monster", "monster2", "guild"};
    else if (race == 8507 || race == 8510)
        folders = {"monster2", "monster", "npc", "npc_mount", "npc_pet", "npc2", "guild"};
    else if (race >= 8001)
        folders = {"monster", "monster2", "npc", "npc_mount", "npc_pet", "npc2", "guild"};
    else if (race >= 2001 || (race >= 1400 && race <= 1700))
        folders = {"monster2", "monster", "npc", "npc_mount", "npc_pet", "npc2", "guild"};
    else
        folders = {"monster", "monster2", "npc", "npc_mount", "npc_pet", "npc2", "guild"};

    std::vector<std::string> paths;
    // Each path ends in "/", so a race folder name is appended to it directly.
    for (const char* folder : folders) paths.push_back(std::string(kDataRoot) + folder + "/");
    return paths;
}

// A name starting with "#" is itself a folder prefix ("#abc/" loads "abc/shape.msm" and
// "abc/motlist.txt"); any other name picks the folder through the source-name table, falling back
// to the name, and the file is "<name>.msm" inside it.
CRaceData* CRaceManager::__LoadRace(uint32_t race) {
    const auto named = m_kMap_dwRaceKey_stRaceName.find(race);
    if (named == m_kMap_dwRaceKey_stRaceName.end() || named->second.empty()) return nullptr;
    const std::string& name = named->second;

    // This form always reads "motlist.txt", not the race data's motion list file name.
    if (name[0] == '#') {
        const std::string folder = name.substr(1);
        CRaceData* data = CRaceData::New();
        data->SetRace(race);
        if (!data->LoadRaceData((folder + "shape.msm").c_str())) {
            CRaceData::Delete(data);
            return nullptr;
        }
        // A race without a motion list is still a race.
        __LoadMotionList(*data, folder, folder + "motlist.txt");
        return data;
    }

    const auto source = m_kMap_stRaceName_stSrcName.find(name);
    const std::string& folderName = source == m_kMap_stRaceName_stSrcName.end() ? name : source->second;
    CRaceData* data = CRaceData::New();
    data->SetRace(race);
    // The same race data object is tried in each folder in turn; the first folder whose race file
    // loads wins, and a missing motion list there does not fail the race.
    for (const std::string& folder : __GetRaceFolders(race)) {
        const std::string raceFolder = folder + folderName + "/";
        if (!data->LoadRaceData((raceFolder + name + ".msm").c_str())) continue;
        __LoadMotionList(*data, raceFolder, raceFolder + data->GetMotionListFileName());
        return data;
    }
    // No folder held the race file: the data goes back to the pool and nothing is logged.
    CRaceData::Delete(data);
    return nullptr;
}

uint32_t CRaceManager::FindMotionIndex(const std::string& name) {
    const auto& table = MotionNameTable();
    const auto found = table.find(name);
    return found == table.end() ? 0 : found->second;
}

bool CRaceManager::__LoadMotionList(CRaceData& data, const std::string& folder, const std::string& fileName) {
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    CMappedFile file;
    const void* bytes = nullptr;
    // Without a pack manager or the file, nothing is registered, not even mode 1.
    if (!packs || !packs->Get(file, fileName, &bytes)) return false;

    // RegisterMotionData returns null for a mode that is not registered, so this must come first.
    data.RegisterMotionMode(kMotionModeGeneral);
    CMemoryTextFileLoader lines;
    lines.Bind(file.Size(), bytes);

    SMotionListFields fields;
    std::string damageFileName;
    bool hasSpawn = false;
    for (size_t i = 0; i < lines.GetLineCount(); ++i) {
        // Blank lines are skipped; a short line reuses the kept fields of earlier lines.
        if (!fields.Scan(lines.GetLineString(i))) continue;
        uint32_t motionIndex = FindMotionIndex(fields.name);
        // Stripping goes one character first: "SPECIAL12" becomes "SPECIAL1" (34), not "SPECIAL"
        // (33); "WAIT3" becomes "WAIT" (1).
        if (motionIndex == 0) {
            // A name with a digit or two too many stands for its known stem (WAIT3, SPECIAL12).
            if (fields.name.size() <= 1) continue;
            motionIndex = FindMotionIndex(fields.name.substr(0, fields.name.size() - 1));
            if (motionIndex == 0 && fields.name.size() > 2)
                motionIndex = FindMotionIndex(fields.name.substr(0, fields.name.size() - 2));
            if (motionIndex == 0) continue;
        }
        // Motion file names are relative to the race folder.
        const std::string motionFileName = folder + fields.fileName;
        data.RegisterMotionData(kMotionModeGeneral, static_cast<uint16_t>(motionIndex), motionFileName.c_str(),
                                static_cast<uint8_t>(fields.percentage));
        // With several damage lines, the last one's file is kept.
        if (motionIndex == kMotionDamage) damageFileName = motionFileName;
        if (motionIndex == kMotionSpawn) hasSpawn = true;
    }
    // A list without SPAWN reuses the damage motion as its spawn motion, weighted with the
    // percentage of the last line scanned, not of the damage line.
    if (!hasSpawn && !damageFileName.empty())
        data.RegisterMotionData(kMotionModeGeneral, kMotionSpawn, damageFileName.c_str(),
                                static_cast<uint8_t>(fields.percentage));
    // Index 13 becomes the normal attack of mode 1 whether or not the list named a NORMAL_ATTACK
    // line.
    data.RegisterNormalAttack(kMotionModeGeneral, kMotionNormalAttack);
    return true;
}
