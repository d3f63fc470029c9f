// The script module "guild". A missing or unreadable argument answers None without an error, as
// does every method while there is no guild data. Lookups of what is not there answer the
// placeholders the guild windows show ("Noname", "?", -1).
#include "client/features/PythonGuildModule.h"

#include <Python.h>

#include <cstdint>
#include <map>
#include <string>

#include "client/base/LocaleService.h"
#include "client/features/GuildMarkManager.h"
#include "client/features/PythonGuild.h"
#include "engine/base/Log.h"
#include "engine/script/AbstractPlayer.h"
#include "engine/script/PythonArguments.h"

namespace {

// Placeholder answered for a guild name, master name, board writer or board text that is not
// known.
constexpr char kNoName[] = "Noname";
// Answered as the name of a grade that is not registered.
constexpr char kNoGrade[] = "?";
// At this level or above, GetGuildExperience answers (0, 0) instead of asking the locale table for
// a requirement.
constexpr int kMaxGuildLevel = 20;

// Guild-skill vnum -> slot among the skill levels; filled by the scripts.
std::map<uint32_t, uint32_t> g_skillIndexByVnum;

// Every handler checks this pointer and answers None, 0 or an empty string instead of touching a
// missing guild object.
CPythonGuild* Guild() { return CSingleton<CPythonGuild>::InstancePtr(); }

// The level of a skill slot; 0 for a slot outside the levels.
int SkillLevel(CPythonGuild& guild, int64_t slot) {
    const CPythonGuild::SGuildSkillData& skills = guild.GetGuildSkillData();
    // The slot is 64-bit so that a slot read from the unsigned vnum map, such as 4000000000, stays
    // positive and fails this bound instead of wrapping to a negative index. With twelve levels,
    // slot 12 answers 0.
    if (slot < 0 || slot >= static_cast<int64_t>(skills.skillLevel.size())) return 0;
    return skills.skillLevel[static_cast<size_t>(slot)];
}

// The grade of a script integer; false for none (grades are 8-bit).
bool FindGrade(const CPythonGuild& guild, int grade, const CPythonGuild::SGuildGradeData** out) {
    // The range test comes before the narrowing cast, since 256 would otherwise wrap to grade 0
    // and answer that grade's data.
    if (grade < 0 || grade > UINT8_MAX) return false;
    return guild.GetGradeDataPtr(static_cast<uint8_t>(grade), out);
}

PyObject* guildIsGuildEnable(PyObject*, PyObject*) {
    const CPythonGuild* guild = Guild();
    // Answers 0 rather than None while the guild object is missing.
    return PyInt_FromLong(guild && guild->IsGuildEnable() ? 1 : 0);
}

PyObject* guildGuildIDToMarkID(PyObject*, PyObject* args) {
    int guildID = 0;
    if (!TupleGetInt(args, 0, guildID)) return SilentBadArgument();
    const CGuildMarkManager* marks = CGuildMarkManager::InstancePtr();
    // A missing mark manager and an unknown guild both become -1 for the scripts.
    const uint32_t markID =
        marks ? marks->GetMarkID(static_cast<uint32_t>(guildID)) : CGuildMarkManager::INVALID_MARK_ID;
    return PyInt_FromLong(markID == CGuildMarkManager::INVALID_MARK_ID ? -1 : static_cast<long>(markID));
}

// The image file of the mark; "" for a mark outside the five images.
PyObject* guildGetMarkImageFilenameByMarkID(PyObject*, PyObject* args) {
    int markID = 0;
    if (!TupleGetInt(args, 0, markID)) return SilentBadArgument();
    // With N marks per image, mark id 2N+3 lies in image 2 at index 3, the remainder that
    // GetMarkIndexByMarkID answers. The division runs before the sign test, and a failed test just
    // empties the name.
    const int imageIndex = markID / static_cast<int>(CGuildMarkImage::MARK_TOTAL_COUNT);
    std::string fileName;
    const CGuildMarkManager* marks = CGuildMarkManager::InstancePtr();
    if (markID < 0 || !marks || !marks->GetMarkImageFilename(static_cast<uint32_t>(imageIndex), fileName)) {
        fileName.clear();
    }
    return PyString_FromString(fileName.c_str());
}

PyObject* guildGetMarkIndexByMarkID(PyObject*, PyObject* args) {
    int markID = 0;
    if (!TupleGetInt(args, 0, markID)) return SilentBadArgument();
    // C++ division truncates toward zero, so a negative mark id gives a remainder of zero or
    // below.
    return PyInt_FromLong(markID % static_cast<int>(CGuildMarkImage::MARK_TOTAL_COUNT));
}

PyObject* guildGetGuildID(PyObject*, PyObject*) {
    CPythonGuild* guild = Guild();
    if (!guild) return SilentBadArgument();
    return PyInt_FromLong(guild->GetGuildInfoRef().guildID);
}

PyObject* guildHasGuildLand(PyObject*, PyObject*) {
    CPythonGuild* guild = Guild();
    if (!guild) return SilentBadArgument();
    return PyInt_FromLong(guild->GetGuildInfoRef().hasLand);
}

// With a guild id the name the server gave it; without one the own guild's.
PyObject* guildGetGuildName(PyObject*, PyObject* args) {
    CPythonGuild* guild = Guild();
    if (!guild) return SilentBadArgument();
    // Only the argument count decides the path: no arguments read the fixed name in the guild
    // record, and one argument reads the id-to-name map.
    if (PyTuple_Size(args) == 0) return PyString_FromString(guild->GetGuildInfoRef().name);
    int guildID = 0;
    if (!TupleGetInt(args, 0, guildID)) return SilentBadArgument();
    std::string name;
    // An id the server never named answers the placeholder, while an argument that is not an
    // integer answers None.
    if (!guild->GetGuildName(static_cast<uint32_t>(guildID), &name)) name = kNoName;
    return PyString_FromString(name.c_str());
}

PyObject* guildGetGuildMasterName(PyObject*, PyObject*) {
    CPythonGuild* guild = Guild();
    if (!guild) return SilentBadArgument();
    const CPythonGuild::SGuildMemberData* master = nullptr;
    // The master's name comes from the member list through the record's master PID, so it reads
    // "Noname" until that member has been registered.
    if (!guild->GetMemberDataPtrByID(guild->GetGuildInfoRef().masterPID, &master)) {
        return PyString_FromString(kNoName);
    }
    return PyString_FromString(master->name.c_str());
}

PyObject* guildGetEnemyGuildName(PyObject*, PyObject* args) {
    int slot = 0;
    const CPythonGuild* guild = Guild();
    std::string name;
    // Unlike the other handlers this never answers None. No guild, a bad argument, a negative
    // slot, a slot past the six, a free slot or an unnamed enemy all give an empty string.
    if (guild && TupleGetInt(args, 0, slot) && slot >= 0) {
        const uint32_t guildID = guild->GetEnemyGuildID(static_cast<uint32_t>(slot));
        if (guildID == 0 || !guild->GetGuildName(guildID, &name)) name.clear();
    }
    return PyString_FromString(name.c_str());
}

PyObject* guildGetGuildMoney(PyObject*, PyObject*) {
    CPythonGuild* guild = Guild();
    if (!guild) return SilentBadArgument();
    return PyInt_FromLong(guild->GetGuildInfoRef().money);
}

PyObject* guildGetGuildBoardCommentCount(PyObject*, PyObject*) {
    const CPythonGuild* guild = Guild();
    if (!guild) return SilentBadArgument();
    return PyInt_FromLong(static_cast<long>(guild->GetGuildBoardCommentVector().size()));
}

PyObject* guildGetGuildBoardCommentData(PyObject*, PyObject* args) {
    int index = 0;
    const CPythonGuild* guild = Guild();
    if (!guild || !TupleGetInt(args, 0, index)) return SilentBadArgument();
    const auto& comments = guild->GetGuildBoardCommentVector();
    // An index outside the board answers id 0 with the placeholder as both writer and text.
    if (index < 0 || static_cast<size_t>(index) >= comments.size()) {
        return Py_BuildValue("(iss)", 0, kNoName, kNoName);
    }
    const CPythonGuild::SGuildBoardCommentData& comment = comments[static_cast<size_t>(index)];
    return Py_BuildValue("(lss)", static_cast<long>(comment.commentID), comment.writer.c_str(),
                         comment.comment.c_str());
}

PyObject* guildGetGuildLevel(PyObject*, PyObject*) {
    CPythonGuild* guild = Guild();
    if (!guild) return SilentBadArgument();
    return PyInt_FromLong(guild->GetGuildInfoRef().level);
}

// The experience and what the level still needs, as two script integers.
PyObject* guildGetGuildExperience(PyObject*, PyObject*) {
    CPythonGuild* guild = Guild();
    if (!guild) return SilentBadArgument();
    const CPythonGuild::SGuildInfo& info = guild->GetGuildInfoRef();
    if (info.level >= kMaxGuildLevel) return Py_BuildValue("(ii)", 0, 0);
    // The second value is what is left to the next level: a requirement of 5000 with 1200 gained
    // answers (1200, 3800).
    const long needed = static_cast<long>(LocaleService_GetGuildLevelExperience(static_cast<int>(info.level)));
    const long experience = static_cast<long>(info.experience);
    return Py_BuildValue("(ll)", experience, needed - experience);
}

PyObject* guildGetGuildMemberCount(PyObject*, PyObject*) {
    CPythonGuild* guild = Guild();
    if (!guild) return SilentBadArgument();
    const CPythonGuild::SGuildInfo& info = guild->GetGuildInfoRef();
    // Both counts come from the guild record the server sent, not from the size of the member
    // list, which GetMemberCount answers.
    return Py_BuildValue("(ll)", static_cast<long>(info.memberCount), static_cast<long>(info.maxMemberCount));
}

PyObject* guildGetGuildMemberLevelSummary(PyObject*, PyObject*) {
    const CPythonGuild* guild = Guild();
    if (!guild) return SilentBadArgument();
    return PyInt_FromLong(guild->GetGuildMemberLevelSummary());
}

PyObject* guildGetGuildMemberLevelAverage(PyObject*, PyObject*) {
    const CPythonGuild* guild = Guild();
    if (!guild) return SilentBadArgument();
    return PyInt_FromLong(guild->GetGuildMemberLevelAverage());
}

PyObject* guildGetGuildExperienceSummary(PyObject*, PyObject*) {
    const CPythonGuild* guild = Guild();
    if (!guild) return SilentBadArgument();
    return PyInt_FromLong(guild->GetGuildExperienceSummary());
}

PyObject* guildGetGuildSkillPoint(PyObject*, PyObject*) {
    CPythonGuild* guild = Guild();
    if (!guild) return SilentBadArgument();
    return PyInt_FromLong(guild->GetGuildSkillData().skillPoint);
}

PyObject* guildGetDragonPowerPoint(PyObject*, PyObject*) {
    CPythonGuild* guild = Guild();
    if (!guild) return SilentBadArgument();
    const CPythonGuild::SGuildSkillData& skills = guild->GetGuildSkillData();
    return Py_BuildValue("(ii)", skills.guildPoint, skills.maxGuildPoint);
}

PyObject* guildGetGuildSkillLevel(PyObject*, PyObject* args) {
    int slot = 0;
    CPythonGuild* guild = Guild();
    if (!guild || !TupleGetInt(args, 0, slot)) return SilentBadArgument();
    // The slot is used directly here, with no vnum mapping.
    return PyInt_FromLong(SkillLevel(*guild, slot));
}

// GetSkillLevel and GetSkillMaxLevelNew: the level of the slot the scripts mapped the vnum to.
PyObject* guildGetSkillLevel(PyObject*, PyObject* args) {
    int vnum = 0;
    CPythonGuild* guild = Guild();
    if (!guild || !TupleGetInt(args, 0, vnum)) return SilentBadArgument();
    const auto found = g_skillIndexByVnum.find(static_cast<uint32_t>(vnum));
    // A vnum the scripts never mapped answers level 0, the same as an unlearned skill.
    return PyInt_FromLong(found == g_skillIndexByVnum.end() ? 0 : SkillLevel(*guild, found->second));
}

// The first slot given to a vnum stays.
PyObject* guildSetSkillIndex(PyObject*, PyObject* args) {
    int vnum = 0;
    int slot = 0;
    if (!TupleGetInt(args, 0, vnum) || !TupleGetInt(args, 1, slot)) return SilentBadArgument();
    // Negative script integers wrap when cast, so a slot of -1 is stored as a huge value, and its
    // level later reads 0 through the bound in SkillLevel.
    g_skillIndexByVnum.emplace(static_cast<uint32_t>(vnum), static_cast<uint32_t>(slot));
    return ReturnNone();
}

PyObject* guildGetSkillIndex(PyObject*, PyObject* args) {
    int vnum = 0;
    if (!TupleGetInt(args, 0, vnum)) return SilentBadArgument();
    const auto found = g_skillIndexByVnum.find(static_cast<uint32_t>(vnum));
    // An unmapped vnum answers 0, which cannot be told apart from a vnum mapped to slot 0.
    return PyInt_FromLong(found == g_skillIndexByVnum.end() ? 0 : static_cast<long>(found->second));
}

PyObject* guildGetGradeData(PyObject*, PyObject* args) {
    int grade = 0;
    const CPythonGuild* guild = Guild();
    if (!guild || !TupleGetInt(args, 0, grade)) return SilentBadArgument();
    const CPythonGuild::SGuildGradeData* data = nullptr;
    // An unknown or out-of-range grade answers the "?" name with no authority bits.
    if (!FindGrade(*guild, grade, &data)) return Py_BuildValue("(si)", kNoGrade, 0);
    return Py_BuildValue("(sl)", data->name.c_str(), static_cast<long>(data->authorityFlag));
}

PyObject* guildGetGradeName(PyObject*, PyObject* args) {
    int grade = 0;
    const CPythonGuild* guild = Guild();
    if (!guild || !TupleGetInt(args, 0, grade)) return SilentBadArgument();
    const CPythonGuild::SGuildGradeData* data = nullptr;
    return PyString_FromString(FindGrade(*guild, grade, &data) ? data->name.c_str() : kNoGrade);
}

PyObject* guildGetMemberCount(PyObject*, PyObject*) {
    const CPythonGuild* guild = Guild();
    if (!guild) return SilentBadArgument();
    return PyInt_FromLong(guild->GetMemberCount());
}

// The member at a position of the grade-sorted list; false for a position outside it.
bool FindMember(const CPythonGuild& guild, int index, const CPythonGuild::SGuildMemberData** out) {
    // Negative indexes are refused before the unsigned cast.
    return index >= 0 && guild.GetMemberDataPtr(static_cast<uint32_t>(index), out);
}

PyObject* guildGetMemberData(PyObject*, PyObject* args) {
    int index = 0;
    const CPythonGuild* guild = Guild();
    if (!guild || !TupleGetInt(args, 0, index)) return SilentBadArgument();
    const CPythonGuild::SGuildMemberData* member = nullptr;
    // The tuple is (pid, name, grade, job, level, offered experience, general flag). An index
    // outside the list answers pid -1 with an empty name and zeros.
    if (!FindMember(*guild, index, &member)) return Py_BuildValue("(isiiiii)", -1, "", 0, 0, 0, 0, 0);
    return Py_BuildValue("(lsiiili)", static_cast<long>(member->pid), member->name.c_str(), member->grade, member->job,
                         member->level, static_cast<long>(member->offerExp), member->generalFlag);
}

PyObject* guildMemberIndexToPID(PyObject*, PyObject* args) {
    int index = 0;
    const CPythonGuild* guild = Guild();
    if (!guild || !TupleGetInt(args, 0, index)) return SilentBadArgument();
    const CPythonGuild::SGuildMemberData* member = nullptr;
    // -1 marks an index outside the list.
    if (!FindMember(*guild, index, &member)) return PyInt_FromLong(-1);
    return PyInt_FromLong(static_cast<long>(member->pid));
}

PyObject* guildIsMember(PyObject*, PyObject* args) {
    int index = 0;
    const CPythonGuild* guild = Guild();
    if (!guild || !TupleGetInt(args, 0, index)) return SilentBadArgument();
    const CPythonGuild::SGuildMemberData* member = nullptr;
    return PyInt_FromLong(FindMember(*guild, index, &member) ? 1 : 0);
}

PyObject* guildIsMemberByName(PyObject*, PyObject* args) {
    const char* name = nullptr;
    const CPythonGuild* guild = Guild();
    if (!guild || !TupleGetString(args, 0, name)) return SilentBadArgument();
    const CPythonGuild::SGuildMemberData* member = nullptr;
    // The match is on the exact name string.
    return PyInt_FromLong(guild->GetMemberDataPtrByName(name, &member) ? 1 : 0);
}

// Whether the main player's grade holds every bit asked for.
PyObject* guildMainPlayerHasAuthority(PyObject*, PyObject* args) {
    int bits = 0;
    const CPythonGuild* guild = Guild();
    if (!guild || !TupleGetInt(args, 0, bits)) return SilentBadArgument();
    IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
    const char* mainName = player ? player->GetName() : nullptr;
    const CPythonGuild::SGuildMemberData* member = nullptr;
    const CPythonGuild::SGuildGradeData* grade = nullptr;
    // Each link must hold: a player name, a member of that name and a registered grade for that
    // member; any gap answers 0. Example: a grade flag of 5 (add member and notice) answers 1 for
    // bits 4, 0 for bits 6 since bit 2 is missing, and 1 for bits 0.
    if (!mainName || !guild->GetMemberDataPtrByName(mainName, &member) ||
        !guild->GetGradeDataPtr(member->grade, &grade)) {
        return PyInt_FromLong(0);
    }
    const uint32_t wanted = static_cast<uint32_t>(bits);
    return PyInt_FromLong((grade->authorityFlag & wanted) == wanted ? 1 : 0);
}

PyObject* guildDestroy(PyObject*, PyObject*) {
    if (CPythonGuild* guild = Guild()) guild->Destroy();
    // The vnum-to-slot map is cleared too, even without a guild object, so the scripts must call
    // SetSkillIndex again before lookups by vnum give levels.
    g_skillIndexByVnum.clear();
    return ReturnNone();
}

// Py_InitModule reads entries up to the all-null one that closes the table.
PyMethodDef g_methods[] = {
    {"IsGuildEnable", guildIsGuildEnable, METH_VARARGS, nullptr},
    {"GuildIDToMarkID", guildGuildIDToMarkID, METH_VARARGS, nullptr},
    {"GetMarkImageFilenameByMarkID", guildGetMarkImageFilenameByMarkID, METH_VARARGS, nullptr},
    {"GetMarkIndexByMarkID", guildGetMarkIndexByMarkID, METH_VARARGS, nullptr},
    {"GetGuildID", guildGetGuildID, METH_VARARGS, nullptr},
    {"HasGuildLand", guildHasGuildLand, METH_VARARGS, nullptr},
    {"GetGuildName", guildGetGuildName, METH_VARARGS, nullptr},
    {"GetGuildMasterName", guildGetGuildMasterName, METH_VARARGS, nullptr},
    {"GetEnemyGuildName", guildGetEnemyGuildName, METH_VARARGS, nullptr},
    {"GetGuildMoney", guildGetGuildMoney, METH_VARARGS, nullptr},
    {"GetGuildBoardCommentCount", guildGetGuildBoardCommentCount, METH_VARARGS, nullptr},
    {"GetGuildBoardCommentData", guildGetGuildBoardCommentData, METH_VARARGS, nullptr},
    {"GetGuildLevel", guildGetGuildLevel, METH_VARARGS, nullptr},
    {"GetGuildExperience", guildGetGuildExperience, METH_VARARGS, nullptr},
    {"GetGuildMemberCount", guildGetGuildMemberCount, METH_VARARGS, nullptr},
    {"GetGuildMemberLevelSummary", guildGetGuildMemberLevelSummary, METH_VARARGS, nullptr},
    {"GetGuildMemberLevelAverage", guildGetGuildMemberLevelAverage, METH_VARARGS, nullptr},
    {"GetGuildExperienceSummary", guildGetGuildExperienceSummary, METH_VARARGS, nullptr},
    {"GetGuildSkillPoint", guildGetGuildSkillPoint, METH_VARARGS, nullptr},
    {"GetDragonPowerPoint", guildGetDragonPowerPoint, METH_VARARGS, nullptr},
    {"GetGuildSkillLevel", guildGetGuildSkillLevel, METH_VARARGS, nullptr},
    {"GetSkillLevel", guildGetSkillLevel, METH_VARARGS, nullptr},
    {"GetSkillMaxLevelNew", guildGetSkillLevel, METH_VARARGS, nullptr},
    {"SetSkillIndex", guildSetSkillIndex, METH_VARARGS, nullptr},
    {"GetSkillIndex", guildGetSkillIndex, METH_VARARGS, nullptr},
    {"GetGradeData", guildGetGradeData, METH_VARARGS, nullptr},
    {"GetGradeName", guildGetGradeName, METH_VARARGS, nullptr},
    {"GetMemberCount", guildGetMemberCount, METH_VARARGS, nullptr},
    {"GetMemberData", guildGetMemberData, METH_VARARGS, nullptr},
    {"MemberIndexToPID", guildMemberIndexToPID, METH_VARARGS, nullptr},
    {"IsMember", guildIsMember, METH_VARARGS, nullptr},
    {"IsMemberByName", guildIsMemberByName, METH_VARARGS, nullptr},
    {"MainPlayerHasAuthority", guildMainPlayerHasAuthority, METH_VARARGS, nullptr},
    {"Destroy", guildDestroy, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initguild() {
    PyObject* module = Py_InitModule("guild", g_methods);
    if (!module) {
        // Without a module there is nowhere to put the constants, so the error is logged and the
        // rest is skipped.
        TraceError("initguild: the module cannot be created");
        return;
    }
    // The authority bits are exported so scripts can pass their combinations to
    // MainPlayerHasAuthority, which checks all of them together.
    PyModule_AddIntConstant(module, "AUTH_ADD_MEMBER", CPythonGuild::AUTH_ADD_MEMBER);
    PyModule_AddIntConstant(module, "AUTH_REMOVE_MEMBER", CPythonGuild::AUTH_REMOVE_MEMBER);
    PyModule_AddIntConstant(module, "AUTH_NOTICE", CPythonGuild::AUTH_NOTICE);
    PyModule_AddIntConstant(module, "AUTH_SKILL", CPythonGuild::AUTH_SKILL);
    PyModule_AddIntConstant(module, "ENEMY_GUILD_SLOT_MAX_COUNT", CPythonGuild::ENEMY_GUILD_SLOT_MAX_COUNT);
}
