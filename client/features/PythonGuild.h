#pragma once
// What the client knows of the main player's guild: its record, members sorted by grade, the
// grades with their names and authority, the board's comments, the guild skills, the six enemy
// slots of guild wars and the names of every guild the server has named. Filled by the guild
// packets; read by the "guild" module, the name labels, the mini map and the player.
// Lookups of what is not there answer false (or 0) and change nothing.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/character/AbstractGuild.h"
#include "engine/base/Singleton.h"

class CPythonGuild : public CSingleton<CPythonGuild>, public IAbstractGuild {
public:
    static constexpr size_t GUILD_NAME_MAX_LEN = 12;
    static constexpr size_t GUILD_SKILL_MAX_NUM = 12;
    static constexpr size_t ENEMY_GUILD_SLOT_MAX_COUNT = 6;

    enum EAuthority : uint32_t { AUTH_ADD_MEMBER = 1, AUTH_REMOVE_MEMBER = 2, AUTH_NOTICE = 4, AUTH_SKILL = 8 };

    struct SGuildInfo {
        uint32_t guildID = 0;
        char name[GUILD_NAME_MAX_LEN + 1] = {};
        uint32_t masterPID = 0;
        uint32_t level = 0;
        uint32_t experience = 0;
        uint32_t memberCount = 0;
        uint32_t maxMemberCount = 0;
        uint32_t money = 0;
        uint32_t hasLand = 0;
    };
    struct SGuildGradeData {
        uint32_t authorityFlag = 0;
        std::string name;
    };
    struct SGuildMemberData {
        uint32_t pid = 0;
        std::string name;
        uint8_t grade = 0;
        uint8_t job = 0;
        uint8_t level = 0;
        uint8_t generalFlag = 0;
        uint32_t offerExp = 0;
    };
    struct SGuildBoardCommentData {
        uint32_t commentID = 0;
        std::string writer;
        std::string comment;
    };
    struct SGuildSkillData {
        uint8_t skillPoint = 0;
        std::array<uint8_t, GUILD_SKILL_MAX_NUM> skillLevel = {};
        uint16_t guildPoint = 0;  // dragon power
        uint16_t maxGuildPoint = 0;
    };

    CPythonGuild() = default;
    ~CPythonGuild() override = default;

    void EnableGuild() { m_guildFlag = 1; }
    bool IsGuildEnable() const { return m_guildFlag != 0; }
    SGuildInfo& GetGuildInfoRef() { return m_info; }
    void SetGuildMoney(uint32_t money) { m_info.money = money; }
    void SetGuildEXP(uint8_t level, uint32_t experience);

    void SetGradeData(uint8_t grade, const SGuildGradeData& data) { m_grades[grade] = data; }
    void SetGradeName(uint8_t grade, const char* name);
    void SetGradeAuthority(uint8_t grade, uint32_t authority);
    bool HasGradeData(uint8_t grade) const { return m_grades.count(grade) != 0; }
    bool GetGradeDataPtr(uint8_t grade, const SGuildGradeData** out) const;

    void ClearComment() { m_comments.clear(); }
    // An empty text is not kept.
    void RegisterComment(uint32_t commentID, const char* writer, const char* comment);
    const std::vector<SGuildBoardCommentData>& GetGuildBoardCommentVector() const { return m_comments; }

    // A known PID takes the record's grade, level, general flag and offered experience (its
    // name and job stay); a new one is appended. Then the sums are computed again and the list
    // sorted by grade.
    void RegisterMember(const SGuildMemberData& member);
    // Neither moves the member: the next RegisterMember sorts again.
    void ChangeGuildMemberGrade(uint32_t pid, uint8_t grade);
    void ChangeGuildMemberGeneralFlag(uint32_t pid, uint8_t flag);
    // The sums stay as they were.
    void RemoveMember(uint32_t pid);
    uint32_t GetMemberCount() const { return static_cast<uint32_t>(m_members.size()); }
    bool GetMemberDataPtr(uint32_t index, const SGuildMemberData** out) const;
    bool GetMemberDataPtrByID(uint32_t pid, const SGuildMemberData** out) const;
    bool GetMemberDataPtrByName(const char* name, const SGuildMemberData** out) const;
    // Whether the member of that PID is the main player (by name).
    bool IsMainPlayer(uint32_t pid) const;

    // The first name given to an id stays.
    void RegisterGuildName(uint32_t guildID, const char* name);
    bool GetGuildName(uint32_t guildID, std::string* name) const override;

    SGuildSkillData& GetGuildSkillData() { return m_skills; }

    void AddEnemyGuild(uint32_t guildID);
    void RemoveEnemyGuild(uint32_t guildID);
    uint32_t GetEnemyGuildID(uint32_t slot) const { return slot < m_enemies.size() ? m_enemies[slot] : 0; }
    bool HasEnemyGuild() const override;

    uint32_t GetGuildMemberLevelSummary() const { return m_levelSum; }
    uint32_t GetGuildMemberLevelAverage() const { return m_levelAverage; }
    uint32_t GetGuildExperienceSummary() const { return m_offerExpSum; }

    // Back to the state of a player without a guild; the board's comments stay.
    void Destroy();

private:
    SGuildInfo m_info;
    std::map<uint8_t, SGuildGradeData> m_grades;
    std::vector<SGuildMemberData> m_members;
    std::vector<SGuildBoardCommentData> m_comments;
    SGuildSkillData m_skills;
    std::map<uint32_t, std::string> m_guildNames;
    std::array<uint32_t, ENEMY_GUILD_SLOT_MAX_COUNT> m_enemies = {};
    uint32_t m_levelSum = 0;
    uint32_t m_levelAverage = 0;
    uint32_t m_offerExpSum = 0;
    uint32_t m_guildFlag = 0;
};
