/*
 * Keeps the main player's guild state in memory as the packets deliver it. Grades live in a map
 * keyed by grade, and members in a vector that RegisterMember re-sums and re-sorts by grade. Board
 * comments are kept in arrival order and guild names by id. Enemies sit in a fixed array of slots
 * where 0 marks a free slot. Lookups hand back pointers into these containers rather than copies,
 * so a caller must finish with a member pointer before the next RegisterMember or RemoveMember,
 * which can move or erase elements.
 */
#include "client/features/PythonGuild.h"

#include <algorithm>
#include <cstring>

#include "engine/script/AbstractPlayer.h"

void CPythonGuild::SetGuildEXP(uint8_t level, uint32_t experience) {
    m_info.level = level;
    m_info.experience = experience;
}

// Only a grade that already exists is renamed, so SetGradeData must create it first; a null name
// becomes empty.
void CPythonGuild::SetGradeName(uint8_t grade, const char* name) {
    const auto found = m_grades.find(grade);
    if (found != m_grades.end()) found->second.name = name ? name : "";
}

void CPythonGuild::SetGradeAuthority(uint8_t grade, uint32_t authority) {
    const auto found = m_grades.find(grade);
    if (found != m_grades.end()) found->second.authorityFlag = authority;
}

// The pointer leads into the map node, which stays in place when other grades are added or
// overwritten and lasts until the map is cleared.
bool CPythonGuild::GetGradeDataPtr(uint8_t grade, const SGuildGradeData** out) const {
    const auto found = m_grades.find(grade);
    if (found == m_grades.end()) return false;
    *out = &found->second;
    return true;
}

// A null writer is kept as an empty name.
void CPythonGuild::RegisterComment(uint32_t commentID, const char* writer, const char* comment) {
    if (!comment || !*comment) return;
    m_comments.push_back({commentID, writer ? writer : "", comment});
}

void CPythonGuild::RegisterMember(const SGuildMemberData& member) {
    const auto known = std::find_if(m_members.begin(), m_members.end(),
                                    [&](const SGuildMemberData& m) { return m.pid == member.pid; });
    if (known != m_members.end()) {
        known->grade = member.grade;
        known->level = member.level;
        known->generalFlag = member.generalFlag;
        known->offerExp = member.offerExp;
    } else {
        m_members.push_back(member);
    }
    // The sums are rebuilt from the whole list on every call rather than adjusted, so an updated
    // member's old values never linger. Example: levels 10, 11 and 12 give a sum of 33 and an
    // average of 11; levels 10 and 11 give 21 and, by integer division, 10.
    m_levelSum = 0;
    m_offerExpSum = 0;
    for (const SGuildMemberData& m : m_members) {
        m_levelSum += m.level;
        m_offerExpSum += m.offerExp;
    }
    m_levelAverage = m_members.empty() ? 0 : m_levelSum / static_cast<uint32_t>(m_members.size());
    // std::sort is not stable, so members of the same grade have no fixed order among themselves,
    // and an index may name a different member after this call.
    std::sort(m_members.begin(), m_members.end(),
              [](const SGuildMemberData& a, const SGuildMemberData& b) { return a.grade < b.grade; });
}

void CPythonGuild::ChangeGuildMemberGrade(uint32_t pid, uint8_t grade) {
    for (SGuildMemberData& member : m_members)
        if (member.pid == pid) {
            member.grade = grade;
            return;
        }
}

void CPythonGuild::ChangeGuildMemberGeneralFlag(uint32_t pid, uint8_t flag) {
    for (SGuildMemberData& member : m_members)
        if (member.pid == pid) {
            member.generalFlag = flag;
            return;
        }
}

void CPythonGuild::RemoveMember(uint32_t pid) {
    const auto found =
        std::find_if(m_members.begin(), m_members.end(), [pid](const SGuildMemberData& m) { return m.pid == pid; });
    if (found != m_members.end()) m_members.erase(found);
}

// Indexes follow the grade-sorted order; the pointer leads into the vector and lasts only until
// the vector next grows, is sorted or loses an element.
bool CPythonGuild::GetMemberDataPtr(uint32_t index, const SGuildMemberData** out) const {
    if (index >= m_members.size()) return false;
    *out = &m_members[index];
    return true;
}

bool CPythonGuild::GetMemberDataPtrByID(uint32_t pid, const SGuildMemberData** out) const {
    for (const SGuildMemberData& member : m_members)
        if (member.pid == pid) {
            *out = &member;
            return true;
        }
    return false;
}

bool CPythonGuild::GetMemberDataPtrByName(const char* name, const SGuildMemberData** out) const {
    if (!name) return false;
    for (const SGuildMemberData& member : m_members)
        if (member.name == name) {
            *out = &member;
            return true;
        }
    return false;
}

bool CPythonGuild::IsMainPlayer(uint32_t pid) const {
    const SGuildMemberData* member = nullptr;
    IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
    // The answer is false both when no player object exists and when the PID is not a member.
    if (!player || !GetMemberDataPtrByID(pid, &member)) return false;
    const char* mainName = player->GetName();
    return mainName && member->name == mainName;
}

void CPythonGuild::RegisterGuildName(uint32_t guildID, const char* name) {
    m_guildNames.emplace(guildID, name ? name : "");
}

bool CPythonGuild::GetGuildName(uint32_t guildID, std::string* name) const {
    const auto found = m_guildNames.find(guildID);
    if (found == m_guildNames.end()) return false;
    *name = found->second;
    return true;
}

void CPythonGuild::AddEnemyGuild(uint32_t guildID) {
    // Adding an id already present changes nothing. Neither does adding 0, which either matches a
    // free slot here or finds none below.
    if (std::find(m_enemies.begin(), m_enemies.end(), guildID) != m_enemies.end()) return;
    // The id takes the lowest free slot; when all six slots are filled it is dropped.
    const auto empty = std::find(m_enemies.begin(), m_enemies.end(), 0u);
    if (empty != m_enemies.end()) *empty = guildID;
}

// Every slot holding the id is cleared without shifting the others, so the remaining enemies keep
// their slot numbers for GetEnemyGuildID.
void CPythonGuild::RemoveEnemyGuild(uint32_t guildID) { std::replace(m_enemies.begin(), m_enemies.end(), guildID, 0u); }

bool CPythonGuild::HasEnemyGuild() const {
    return std::any_of(m_enemies.begin(), m_enemies.end(), [](uint32_t id) { return id != 0; });
}

void CPythonGuild::Destroy() {
    m_info = SGuildInfo();
    m_skills = SGuildSkillData();
    m_enemies.fill(0);
    m_grades.clear();
    m_members.clear();
    m_guildNames.clear();
    m_levelSum = 0;
    m_levelAverage = 0;
    m_offerExpSum = 0;
    m_guildFlag = 0;
}
