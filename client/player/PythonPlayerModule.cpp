// The script module "player": the main player's character and its relations, the points,
// target and party, and the one method table (in the client's order) with the constants. Input,
// item, skill-slot, quick-slot and emotion methods are in the neighbouring PythonPlayerModule*.cpp
// files. Unreadable arguments answer a silent None unless a method says otherwise.
#include "client/player/PythonPlayerModule.h"

#include <Python.h>

#include <string>

#include "client/base/AppModuleValues.h"
#include "client/character/AbstractGuild.h"
#include "client/character/InstanceBase.h"
#include "client/character/PythonCharacterManager.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonPlayerModuleMethods.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

namespace playermodule {

// Has external linkage in playermodule, unlike the anonymous helpers below. It may return null, so
// each direct caller in this file checks before use.
CPythonPlayer* Player() { return CPythonPlayer::InstancePtr(); }

// Every integer answer in this file goes through here, so yes-or-no answers also reach the script
// as Python ints.
PyObject* Int(long value) { return PyInt_FromLong(value); }

namespace {

// Point type numbers passed to GetStatus. The money and experience getters read through them, and
// the attack speed type triggers the two-handed adjustment.
constexpr uint32_t kPointExp = 3;
constexpr uint32_t kPointElk = 11;
constexpr uint32_t kPointAttackSpeed = 17;
constexpr uint32_t kPointWon = 144;
constexpr uint32_t kPointEnvanter = 145;
// Compared with the main instance's weapon type in playerGetStatus.
constexpr uint32_t kWeaponTwoHanded = 3;
// The party member state that both leader checks compare against.
constexpr uint8_t kPartyStateLeader = 1;

// Null when there is no player or the player has no main instance; the queries below turn that
// into their fallback answer.
CInstanceBase* MainInstance() {
    CPythonPlayer* player = Player();
    return player ? player->GetMainInstancePtr() : nullptr;
}

// The answer about the main instance and the VID argument's instance when both exist, else
// `none`.
template <typename Answer>
PyObject* WithBothInstances(PyObject* args, PyObject* (*none)(), Answer answer) {
    int vid = 0;
    // An unreadable VID answers through SilentBadArgument, separately from the `none` answer used
    // for a missing instance.
    if (!TupleGetInt(args, 0, vid)) return SilentBadArgument();
    CInstanceBase* main = MainInstance();
    // A negative script VID wraps to a large unsigned value before the lookup.
    CInstanceBase* other = CInstanceBase::FindInstance(static_cast<uint32_t>(vid));
    if (!main || !other) return none();
    return answer(*main, *other);
}

// Fallback for the yes-or-no relation queries when either instance is missing.
PyObject* Zero() { return Int(0); }
// The distance fallback is a float, so GetCharacterDistance returns the same Python type on both
// paths.
PyObject* MinusOne() { return Py_BuildValue("f", -1.0f); }

// Reads one point type as an int, for the getters that need nothing more than the stored value.
PyObject* Point(uint32_t type) {
    return WithPlayer([type](CPythonPlayer& p) { return Int(p.GetStatus(type)); });
}

// StartMouseWalking, EndMouseWalking and Render: accepted, nothing to do.
PyObject* playerNothing(PyObject*, PyObject*) { return ReturnNone(); }

// ---------------------------------------------------------------------------------------------
// Character and relations

PyObject* playerSetMainCharacterIndex(PyObject*, PyObject* args) {
    // The VID goes both to the player and, when it exists, to the character manager, so the two
    // agree on the main character.
    return WithInt(args, [](CPythonPlayer& p, uint32_t vid) {
        p.SetMainCharacterIndex(vid);
        if (CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr())
            characters->SetMainInstance(vid);
        return ReturnNone();
    });
}

PyObject* playerGetMainCharacterIndex(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) { return Int(p.GetMainCharacterIndex()); });
}

PyObject* playerGetName(PyObject*, PyObject*) {
    // The "s" format copies the name into a new Python string.
    return WithPlayer([](CPythonPlayer& p) { return Py_BuildValue("s", p.GetName()); });
}

PyObject* playerGetMainCharacterPosition(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) {
        // Zeroed first so that, should the call leave it unset, the script still gets (0, 0, 0).
        D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
        p.GetMainCharacterPosition(&position);
        return Py_BuildValue("fff", position.x, position.y, position.z);
    });
}

PyObject* playerIsMainCharacterIndex(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t vid) { return Int(p.IsMainCharacterIndex(vid)); });
}

PyObject* playerCanAttackInstance(PyObject*, PyObject* args) {
    // Answers 0 when there is no main instance or the VID matches no instance; otherwise the main
    // instance decides.
    return WithBothInstances(
        args, Zero, [](CInstanceBase& main, CInstanceBase& other) { return Int(main.IsAttackableInstance(other)); });
}

PyObject* playerIsPVPInstance(PyObject*, PyObject* args) {
    // The PvP relation is judged from the main instance toward the other, with the same zero
    // fallback.
    return WithBothInstances(args, Zero,
                             [](CInstanceBase& main, CInstanceBase& other) { return Int(main.IsPVPInstance(other)); });
}

PyObject* playerIsSameEmpire(PyObject*, PyObject* args) {
    // The empire comparison shares the lookup and the zero fallback.
    return WithBothInstances(args, Zero,
                             [](CInstanceBase& main, CInstanceBase& other) { return Int(main.IsSameEmpire(other)); });
}

PyObject* playerGetCharacterDistance(PyObject*, PyObject* args) {
    // Answers -1.0 when either instance is missing, otherwise the distance from the main instance
    // to the other.
    return WithBothInstances(args, MinusOne, [](CInstanceBase& main, CInstanceBase& other) {
        return Py_BuildValue("f", main.GetDistance(other));
    });
}

PyObject* playerIsChallengeInstance(PyObject*, PyObject* args) {
    // This and the next two read the sets that RememberChallengeInstance, RememberRevengeInstance
    // and ForgetInstance maintain.
    return WithInt(args, [](CPythonPlayer& p, uint32_t vid) { return Int(p.IsChallengeInstance(vid)); });
}

PyObject* playerIsRevengeInstance(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t vid) { return Int(p.IsRevengeInstance(vid)); });
}

PyObject* playerIsCantFightInstance(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t vid) { return Int(p.IsCantFightInstance(vid)); });
}

PyObject* playerIsActingEmotion(PyObject*, PyObject*) {
    // Takes no arguments; without a main instance the answer is 0.
    CInstanceBase* main = MainInstance();
    return Int(main && main->IsActingEmotion());
}

PyObject* playerIsInSafeArea(PyObject*, PyObject*) {
    CInstanceBase* main = MainInstance();
    // Safe-area state comes from the main instance, with 0 when there is none.
    return Int(main && main->IsInSafe());
}

PyObject* playerIsMountingHorse(PyObject*, PyObject*) {
    CInstanceBase* main = MainInstance();
    return Int(main && main->IsMountingHorse());
}

PyObject* playerIsObserverMode(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) { return Int(p.IsObserverMode()); });
}

PyObject* playerIsOpenPrivateShop(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) { return Int(p.IsOpenPrivateShop()); });
}

PyObject* playerShowPlayer(PyObject*, PyObject*) {
    // Without a main instance nothing is shown and the answer is still None.
    if (CInstanceBase* main = MainInstance()) main->GetGraphicThingInstanceRef().Show();
    return ReturnNone();
}

PyObject* playerHidePlayer(PyObject*, PyObject*) {
    if (CInstanceBase* main = MainInstance()) main->GetGraphicThingInstanceRef().Hide();
    return ReturnNone();
}

PyObject* playerGetRace(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) { return Int(p.GetRace()); });
}

// Races 1..3 and 5..7 pair up as jobs 1..3, race 8 is job 4, the rest job 0.
PyObject* playerGetJob(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) {
        const uint32_t race = p.GetRace();
        if (race == 8) return Int(4);
        // Traced: race 6 gives 6 % 4 = 2, race 4 gives 0, race 8 returns 4 on the line above, and
        // races 9 and up give 0.
        if (race > 8 || race % 4 == 0) return Int(0);
        return Int(race % 4);
    });
}

PyObject* playerGetGuildID(PyObject*, PyObject*) {
    CInstanceBase* main = MainInstance();
    // Guild id 0 is reported when there is no main instance.
    return Int(main ? main->GetGuildID() : 0);
}

PyObject* playerGetGuildName(PyObject*, PyObject*) {
    CInstanceBase* main = MainInstance();
    IAbstractGuild* guilds = IAbstractGuild::InstancePtr();
    std::string name;
    // Any of the three failures leaves an empty name, and clear discards whatever a failed lookup
    // may have written.
    if (!main || !guilds || !guilds->GetGuildName(main->GetGuildID(), &name)) name.clear();
    return Py_BuildValue("s", name.c_str());
}

PyObject* playerGetAlignmentData(PyObject*, PyObject*) {
    CInstanceBase* main = MainInstance();
    // Without a main instance the fixed pair (0, 4) is returned in place of the instance's values.
    if (!main) return Py_BuildValue("ii", 0, 4);
    return Py_BuildValue("ii", main->GetAlignment(), main->GetAlignmentGrade());
}

PyObject* playerGetPrestigeData(PyObject*, PyObject*) {
    CInstanceBase* main = MainInstance();
    // Uses the same fallback pair as the alignment data.
    if (!main) return Py_BuildValue("ii", 0, 4);
    return Py_BuildValue("ii", main->GetPrestige(), main->GetPrestigeIndex());
}

PyObject* playerGetPKMode(PyObject*, PyObject*) {
    // Goes through the player's GetPKMode, which already answers 0 without a main instance.
    return WithPlayer([](CPythonPlayer& p) { return Int(p.GetPKMode()); });
}

PyObject* playerHasMobilePhoneNumber(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) { return Int(p.HasMobilePhoneNumber()); });
}

// ---------------------------------------------------------------------------------------------
// Points and money

// Two-handed weapons show their attack speed less the decrease the scripts set.
PyObject* playerGetStatus(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t type) {
        int32_t value = p.GetStatus(type);
        CInstanceBase* main = p.GetMainInstancePtr();
        // All three conditions must hold. For example, a status of 120 with a decrease of 10
        // answers 110, while any other weapon type answers 120.
        if (type == kPointAttackSpeed && main && main->GetWeaponType() == kWeaponTwoHanded)
            value -= GetAppModuleValues().twoHandedWeaponAttackSpeedDecrease;
        return Int(value);
    });
}

PyObject* playerSetStatus(PyObject*, PyObject* args) {
    return WithTwoInts(args, [](CPythonPlayer& p, int type, int value) {
        // The script's type is reinterpreted as unsigned before it reaches SetStatus, so a
        // negative type wraps.
        p.SetStatus(static_cast<uint32_t>(type), value);
        return ReturnNone();
    });
}

PyObject* playerGetEXP(PyObject*, PyObject*) {
    // Experience is read like any other point and returned through the "l" format as a long.
    return WithPlayer([](CPythonPlayer& p) { return Py_BuildValue("l", static_cast<long>(p.GetStatus(kPointExp))); });
}

// The table also binds GetMoney to this handler and GetCheque to playerGetWon, so each pair
// answers the same point.
PyObject* playerGetElk(PyObject*, PyObject*) { return Point(kPointElk); }
PyObject* playerGetWon(PyObject*, PyObject*) { return Point(kPointWon); }
PyObject* playerGetEnvanter(PyObject*, PyObject*) { return Point(kPointEnvanter); }

PyObject* playerGetPlayTime(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) { return Int(p.GetPlayTime()); });
}

PyObject* playerSetPlayTime(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t time) {
        // The time is stored as the unsigned value parsed from the argument.
        p.SetPlayTime(time);
        return ReturnNone();
    });
}

PyObject* playerGetCurrentOfflineShopMoney(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) { return Int(p.GetCurrentOfflineShopMoney()); });
}

PyObject* playerGetCurrentOfflineShopCheque(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) { return Int(p.GetCurrentOfflineShopCheque()); });
}

// ---------------------------------------------------------------------------------------------
// Effects, update and clear

PyObject* RegisterEffectOf(PyObject* args, bool cache) {
    int index = 0;
    const char* file = nullptr;
    CPythonPlayer* player = Player();
    // Unlike most handlers, a missing player or an unreadable index or file name gives a reported
    // error rather than a silent None.
    if (!player || !TupleGetInt(args, 0, index) || !TupleGetString(args, 1, file)) return ReportBadArgument();
    // The flag chooses between plain and cached registration. A refusal raises a runtime error
    // that names the index and the file.
    if (!player->RegisterEffect(static_cast<uint32_t>(index), file, cache))
        return RaiseRuntimeError("CPythonPlayer::RegisterEffect(eEft=%d, szFileName=%s", index, file);
    return ReturnNone();
}

// The two script names differ only in the cache flag they pass.
PyObject* playerRegisterEffect(PyObject*, PyObject* args) { return RegisterEffectOf(args, false); }
PyObject* playerRegisterCacheEffect(PyObject*, PyObject* args) { return RegisterEffectOf(args, true); }

PyObject* playerSetGameWindow(PyObject*, PyObject* args) {
    PyObject* window = nullptr;
    CPythonPlayer* player = Player();
    // Uses the same reported error path as effect registration when the player or the object
    // argument is missing.
    if (!player || !TupleGetObject(args, 0, window)) return ReportBadArgument();
    player->SetGameWindow(window);
    return ReturnNone();
}

PyObject* playerUpdate(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) {
        // Each script call advances the player by one update step; nothing here limits how often
        // that happens.
        p.Update();
        return ReturnNone();
    });
}

PyObject* playerClear(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) {
        p.Clear();
        return ReturnNone();
    });
}

// ---------------------------------------------------------------------------------------------
// Target and party

PyObject* playerSetTarget(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t vid) {
        // Both setting and clearing pass true as the second argument.
        p.SetTarget(vid, true);
        return ReturnNone();
    });
}

PyObject* playerClearTarget(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) {
        // Clearing is SetTarget with VID 0.
        p.SetTarget(0, true);
        return ReturnNone();
    });
}

PyObject* playerGetTargetVID(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) { return Int(p.GetTargetVID()); });
}

PyObject* playerIsPartyMember(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t vid) { return Int(p.IsPartyMemberByVID(vid)); });
}

// Null when the PID has no member entry, so every caller checks before reading fields.
CPythonPlayer::TPartyMemberInfo* PartyMember(CPythonPlayer& player, uint32_t pid) {
    CPythonPlayer::TPartyMemberInfo* member = nullptr;
    return player.GetPartyMemberPtr(pid, &member) ? member : nullptr;
}

PyObject* playerIsPartyLeader(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t vid) {
        uint32_t pid = 0;
        // A VID that has no party PID answers 0 before any member lookup.
        if (!p.PartyMemberVIDToPID(vid, &pid)) return Int(0);
        CPythonPlayer::TPartyMemberInfo* member = PartyMember(p, pid);
        // A member is the leader only when its state equals kPartyStateLeader; a missing member
        // also answers 0.
        return Int(member && member->state == kPartyStateLeader);
    });
}

PyObject* playerIsPartyLeaderByPID(PyObject*, PyObject* args) {
    // The same leader check, keyed directly by PID, skipping the VID translation.
    return WithInt(args, [](CPythonPlayer& p, uint32_t pid) {
        CPythonPlayer::TPartyMemberInfo* member = PartyMember(p, pid);
        return Int(member && member->state == kPartyStateLeader);
    });
}

PyObject* playerGetPartyMemberHPPercentage(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t pid) {
        CPythonPlayer::TPartyMemberInfo* member = PartyMember(p, pid);
        // Answers 0 for a PID with no member, a value scripts cannot tell apart from a member at
        // zero percent.
        return Int(member ? member->hpPercentage : 0);
    });
}

PyObject* playerGetPartyMemberState(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t pid) {
        CPythonPlayer::TPartyMemberInfo* member = PartyMember(p, pid);
        // A missing member answers state 0.
        return Int(member ? member->state : 0);
    });
}

PyObject* playerGetPartyMemberAffects(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t pid) {
        CPythonPlayer::TPartyMemberInfo* member = PartyMember(p, pid);
        // A missing member answers the int 0 rather than a tuple, so scripts must handle both
        // shapes.
        if (!member) return Int(0);
        const int16_t* a = member->affects;
        // Only the first seven affect entries are reported, as a tuple of seven ints.
        return Py_BuildValue("iiiiiii", a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    });
}

PyObject* playerRemovePartyMember(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t pid) {
        p.RemovePartyMember(pid);
        return ReturnNone();
    });
}

PyObject* playerExitParty(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) {
        p.ExitParty();
        return ReturnNone();
    });
}

PyObject* playerGetHitCountByVID(PyObject*, PyObject* args) {
    // Reads the player's VID-keyed hit list; a VID that was never set answers 0.
    return WithInt(args, [](CPythonPlayer& p, uint32_t vid) { return Int(p.GetHitCountByVID(vid)); });
}

PyObject* playerToggleCoolTime(PyObject*, PyObject*) {
    // The toggle's result is returned to the script as an int.
    return WithPlayer([](CPythonPlayer& p) { return Int(p.ToggleCoolTime()); });
}

PyObject* playerToggleLevelLimit(PyObject*, PyObject*) {
    return WithPlayer([](CPythonPlayer& p) { return Int(p.ToggleLevelLimit()); });
}

// The flag has no effect in this client; the call is accepted.
PyObject* playerSetWeaponAttackBonusFlag(PyObject*, PyObject* args) {
    int flag = 0;
    // Parsing the argument only decides between the silent bad-argument answer and None.
    if (!TupleGetInt(args, 0, flag)) return SilentBadArgument();
    return ReturnNone();
}

// The table in the client's order.
PyMethodDef g_methods[] = {
    {"GetAutoPotionInfo", GetAutoPotionInfo, METH_VARARGS, nullptr},
    {"SetAutoPotionInfo", SetAutoPotionInfo, METH_VARARGS, nullptr},
    {"PickCloseItemVector", PickCloseItemVector, METH_VARARGS, nullptr},
    {"PickCloseItem", PickCloseItem, METH_VARARGS, nullptr},
    {"SetGameWindow", playerSetGameWindow, METH_VARARGS, nullptr},
    {"RegisterEffect", playerRegisterEffect, METH_VARARGS, nullptr},
    {"RegisterCacheEffect", playerRegisterCacheEffect, METH_VARARGS, nullptr},
    {"SetMouseState", SetMouseState, METH_VARARGS, nullptr},
    {"SetMouseFunc", SetMouseFunc, METH_VARARGS, nullptr},
    {"GetMouseFunc", GetMouseFunc, METH_VARARGS, nullptr},
    {"SetMouseMiddleButtonState", SetMouseMiddleButtonState, METH_VARARGS, nullptr},
    {"SetMainCharacterIndex", playerSetMainCharacterIndex, METH_VARARGS, nullptr},
    {"GetMainCharacterIndex", playerGetMainCharacterIndex, METH_VARARGS, nullptr},
    {"GetMainCharacterName", playerGetName, METH_VARARGS, nullptr},
    {"GetMainCharacterPosition", playerGetMainCharacterPosition, METH_VARARGS, nullptr},
    {"IsMainCharacterIndex", playerIsMainCharacterIndex, METH_VARARGS, nullptr},
    {"CanAttackInstance", playerCanAttackInstance, METH_VARARGS, nullptr},
    {"IsActingEmotion", playerIsActingEmotion, METH_VARARGS, nullptr},
    {"IsPVPInstance", playerIsPVPInstance, METH_VARARGS, nullptr},
    {"IsSameEmpire", playerIsSameEmpire, METH_VARARGS, nullptr},
    {"IsChallengeInstance", playerIsChallengeInstance, METH_VARARGS, nullptr},
    {"IsRevengeInstance", playerIsRevengeInstance, METH_VARARGS, nullptr},
    {"IsCantFightInstance", playerIsCantFightInstance, METH_VARARGS, nullptr},
    {"GetCharacterDistance", playerGetCharacterDistance, METH_VARARGS, nullptr},
    {"IsInSafeArea", playerIsInSafeArea, METH_VARARGS, nullptr},
    {"IsMountingHorse", playerIsMountingHorse, METH_VARARGS, nullptr},
    {"IsObserverMode", playerIsObserverMode, METH_VARARGS, nullptr},
    {"ActEmotion", ActEmotion, METH_VARARGS, nullptr},
    {"ShowPlayer", playerShowPlayer, METH_VARARGS, nullptr},
    {"HidePlayer", playerHidePlayer, METH_VARARGS, nullptr},
    {"ComboAttack", ComboAttack, METH_VARARGS, nullptr},
    {"SetAutoCameraRotationSpeed", SetAutoCameraRotationSpeed, METH_VARARGS, nullptr},
    {"SetAttackKeyState", SetAttackKeyState, METH_VARARGS, nullptr},
    {"SetSingleDIKKeyState", SetSingleDIKKeyState, METH_VARARGS, nullptr},
    {"EndKeyWalkingImmediately", EndKeyWalkingImmediately, METH_VARARGS, nullptr},
    {"StartMouseWalking", playerNothing, METH_VARARGS, nullptr},
    {"EndMouseWalking", playerNothing, METH_VARARGS, nullptr},
    {"ResetCameraRotation", ResetCameraRotation, METH_VARARGS, nullptr},
    {"SetQuickCameraMode", SetQuickCameraMode, METH_VARARGS, nullptr},
    {"SetSkill", SetSkill, METH_VARARGS, nullptr},
    {"GetSkillIndex", GetSkillIndex, METH_VARARGS, nullptr},
    {"GetSkillSlotIndex", GetSkillSlotIndex, METH_VARARGS, nullptr},
    {"GetSkillGrade", GetSkillGrade, METH_VARARGS, nullptr},
    {"GetSkillLevel", GetSkillLevel, METH_VARARGS, nullptr},
    {"GetSkillCurrentEfficientPercentage", GetSkillCurrentEfficientPercentage, METH_VARARGS, nullptr},
    {"GetSkillNextEfficientPercentage", GetSkillNextEfficientPercentage, METH_VARARGS, nullptr},
    {"ClickSkillSlot", ClickSkillSlot, METH_VARARGS, nullptr},
    {"ChangeCurrentSkillNumberOnly", ChangeCurrentSkillNumberOnly, METH_VARARGS, nullptr},
    {"ClearSkillDict", ClearSkillDict, METH_VARARGS, nullptr},
    {"GetItemIndex", GetItemIndex, METH_VARARGS, nullptr},
    {"GetItemFlags", GetItemFlags, METH_VARARGS, nullptr},
    {"GetItemCount", GetItemCount, METH_VARARGS, nullptr},
    {"GetItemCountByVnum", GetItemCountByVnum, METH_VARARGS, nullptr},
    {"GetItemTorvaSocket", GetItemTorvaSocket, METH_VARARGS, nullptr},
    {"GetItemAttribute", GetItemAttribute, METH_VARARGS, nullptr},
    {"GetItemBind", GetItemBind, METH_VARARGS, nullptr},
    {"GetISellItemPrice", GetISellItemPrice, METH_VARARGS, nullptr},
    {"MoveItem", MoveItem, METH_VARARGS, nullptr},
    {"SendClickItemPacket", SendClickItemPacket, METH_VARARGS, nullptr},
    {"GetName", playerGetName, METH_VARARGS, nullptr},
    {"GetJob", playerGetJob, METH_VARARGS, nullptr},
    {"GetRace", playerGetRace, METH_VARARGS, nullptr},
    {"GetPlayTime", playerGetPlayTime, METH_VARARGS, nullptr},
    {"SetPlayTime", playerSetPlayTime, METH_VARARGS, nullptr},
    {"GetCurrentOfflineShopMoney", playerGetCurrentOfflineShopMoney, METH_VARARGS, nullptr},
    {"GetCurrentOfflineShopCheque", playerGetCurrentOfflineShopCheque, METH_VARARGS, nullptr},
    {"IsSkillCoolTime", IsSkillCoolTime, METH_VARARGS, nullptr},
    {"GetSkillCoolTime", GetSkillCoolTime, METH_VARARGS, nullptr},
    {"IsSkillActive", IsSkillActive, METH_VARARGS, nullptr},
    {"UseGuildSkill", UseGuildSkill, METH_VARARGS, nullptr},
    {"AffectIndexToSkillIndex", AffectIndexToSkillIndex, METH_VARARGS, nullptr},
    {"GetEXP", playerGetEXP, METH_VARARGS, nullptr},
    {"GetStatus", playerGetStatus, METH_VARARGS, nullptr},
    {"SetStatus", playerSetStatus, METH_VARARGS, nullptr},
    {"GetElk", playerGetElk, METH_VARARGS, nullptr},
    {"GetMoney", playerGetElk, METH_VARARGS, nullptr},
    {"GetEnvanter", playerGetEnvanter, METH_VARARGS, nullptr},
    {"GetWon", playerGetWon, METH_VARARGS, nullptr},
    {"GetCheque", playerGetWon, METH_VARARGS, nullptr},
    {"GetGuildID", playerGetGuildID, METH_VARARGS, nullptr},
    {"GetGuildName", playerGetGuildName, METH_VARARGS, nullptr},
    {"GetAlignmentData", playerGetAlignmentData, METH_VARARGS, nullptr},
    {"RequestAddLocalQuickSlot", RequestAddLocalQuickSlot, METH_VARARGS, nullptr},
    {"RequestAddToEmptyLocalQuickSlot", RequestAddToEmptyLocalQuickSlot, METH_VARARGS, nullptr},
    {"RequestDeleteGlobalQuickSlot", RequestDeleteGlobalQuickSlot, METH_VARARGS, nullptr},
    {"RequestMoveGlobalQuickSlotToLocalQuickSlot", RequestMoveGlobalQuickSlotToLocalQuickSlot, METH_VARARGS, nullptr},
    {"RequestUseLocalQuickSlot", RequestUseLocalQuickSlot, METH_VARARGS, nullptr},
    {"LocalQuickSlotIndexToGlobalQuickSlotIndex", LocalQuickSlotIndexToGlobalQuickSlotIndex, METH_VARARGS, nullptr},
    {"GetPrestigeData", playerGetPrestigeData, METH_VARARGS, nullptr},
    {"GetQuickPage", GetQuickPage, METH_VARARGS, nullptr},
    {"SetQuickPage", SetQuickPage, METH_VARARGS, nullptr},
    {"GetLocalQuickSlot", GetLocalQuickSlot, METH_VARARGS, nullptr},
    {"GetGlobalQuickSlot", GetGlobalQuickSlot, METH_VARARGS, nullptr},
    {"RemoveQuickSlotByValue", RemoveQuickSlotByValue, METH_VARARGS, nullptr},
    {"isItem", isItem, METH_VARARGS, nullptr},
    {"IsEquipmentSlot", IsEquipmentSlot, METH_VARARGS, nullptr},
    {"IsDSEquipmentSlot", IsDSEquipmentSlot, METH_VARARGS, nullptr},
    {"IsCostumeSlot", IsCostumeSlot, METH_VARARGS, nullptr},
    {"IsValuableItem", IsValuableItem, METH_VARARGS, nullptr},
    {"IsOpenPrivateShop", playerIsOpenPrivateShop, METH_VARARGS, nullptr},
    {"IsBeltInventorySlot", IsBeltInventorySlot, METH_VARARGS, nullptr},
    {"IsEquippingBelt", IsEquippingBelt, METH_VARARGS, nullptr},
    {"IsAvailableBeltInventoryCell", IsAvailableBeltInventoryCell, METH_VARARGS, nullptr},
    {"GetItemGrade", GetItemGrade, METH_VARARGS, nullptr},
    {"CanRefine", CanRefine, METH_VARARGS, nullptr},
    {"CanDetach", CanDetach, METH_VARARGS, nullptr},
    {"CanUnlock", CanUnlock, METH_VARARGS, nullptr},
    {"CanAttachTorva", CanAttachTorva, METH_VARARGS, nullptr},
    {"IsRefineGradeScroll", IsRefineGradeScroll, METH_VARARGS, nullptr},
    {"ClearTarget", playerClearTarget, METH_VARARGS, nullptr},
    {"SetTarget", playerSetTarget, METH_VARARGS, nullptr},
    {"OpenCharacterMenu", OpenCharacterMenu, METH_VARARGS, nullptr},
    {"Update", playerUpdate, METH_VARARGS, nullptr},
    {"Render", playerNothing, METH_VARARGS, nullptr},
    {"Clear", playerClear, METH_VARARGS, nullptr},
    {"IsPartyMember", playerIsPartyMember, METH_VARARGS, nullptr},
    {"IsPartyLeader", playerIsPartyLeader, METH_VARARGS, nullptr},
    {"IsPartyLeaderByPID", playerIsPartyLeaderByPID, METH_VARARGS, nullptr},
    {"GetPartyMemberHPPercentage", playerGetPartyMemberHPPercentage, METH_VARARGS, nullptr},
    {"GetPartyMemberState", playerGetPartyMemberState, METH_VARARGS, nullptr},
    {"GetPartyMemberAffects", playerGetPartyMemberAffects, METH_VARARGS, nullptr},
    {"RemovePartyMember", playerRemovePartyMember, METH_VARARGS, nullptr},
    {"ExitParty", playerExitParty, METH_VARARGS, nullptr},
    {"GetPKMode", playerGetPKMode, METH_VARARGS, nullptr},
    {"HasMobilePhoneNumber", playerHasMobilePhoneNumber, METH_VARARGS, nullptr},
    {"RegisterEmotionIcon", RegisterEmotionIcon, METH_VARARGS, nullptr},
    {"GetEmotionIconImage", GetEmotionIconImage, METH_VARARGS, nullptr},
    {"SetWeaponAttackBonusFlag", playerSetWeaponAttackBonusFlag, METH_VARARGS, nullptr},
    {"ToggleCoolTime", playerToggleCoolTime, METH_VARARGS, nullptr},
    {"ToggleLevelLimit", playerToggleLevelLimit, METH_VARARGS, nullptr},
    {"GetTargetVID", playerGetTargetVID, METH_VARARGS, nullptr},
    {"SetItemData", SetItemData, METH_VARARGS, nullptr},
    {"SetItemTorvaSocket", SetItemTorvaSocket, METH_VARARGS, nullptr},
    {"SetItemAttribute", SetItemAttribute, METH_VARARGS, nullptr},
    {"SetItemCount", SetItemCount, METH_VARARGS, nullptr},
    {"GetItemLink", GetItemLink, METH_VARARGS, nullptr},
    {"SlotTypeToInvenType", SlotTypeToInvenType, METH_VARARGS, nullptr},
    {"SendDragonSoulRefine", SendDragonSoulRefine, METH_VARARGS, nullptr},
    {"GetHitCountByVID", playerGetHitCountByVID, METH_VARARGS, nullptr},
    {"GetAttendanceRewardList", GetAttendanceRewardList, METH_VARARGS, nullptr},
    {"IsAntiFlagBySlot", IsAntiFlagBySlot, METH_VARARGS, nullptr},
    {"GetItemTypeBySlot", GetItemTypeBySlot, METH_VARARGS, nullptr},
    {"GetItemSubTypeBySlot", GetItemSubTypeBySlot, METH_VARARGS, nullptr},
    {"IsSameItemVnum", IsSameItemVnum, METH_VARARGS, nullptr},
    {"GetItemTransmutation", GetItemTransmutation, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// One name and integer value per module constant; the included kConstants array is made of these.
struct SConstant {
    const char* name;
    long value;
};

#include "client/player/PythonPlayerModuleConstants.inc"

}  // namespace
}  // namespace playermodule

void initplayer() {
    // Python 2 module creation binds every entry of g_methods up to its null sentinel.
    PyObject* module = Py_InitModule("player", playermodule::g_methods);
    // When creation fails, the error is logged and no constants are added.
    if (!module) {
        TraceError("initplayer: the module cannot be created");
        return;
    }
    // Each constant becomes an integer attribute of the module, in array order.
    for (const playermodule::SConstant& constant : playermodule::kConstants)
        PyModule_AddIntConstant(module, constant.name, constant.value);
}
