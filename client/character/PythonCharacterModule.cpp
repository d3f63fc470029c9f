// The script module "chr": single characters. Most methods answer unreadable arguments with
// None and no error; SetRaceHeight raises the bad-argument TypeError.
#include "client/character/PythonCharacterModule.h"

#include <Python.h>

#include "client/character/InstanceRaces.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"
#include "world/actor/RaceManager.h"

namespace {

// Methods whose arguments the scripts pass but whose work was never settled: they accept
// anything and do nothing.
PyObject* AcceptAndIgnore(PyObject*, PyObject*) { return ReturnNone(); }

PyObject* chrRaceToJob(PyObject*, PyObject* args) {
    int race = 0;
    if (!TupleGetInt(args, 0, race)) return SilentBadArgument();
    return PyInt_FromLong(static_cast<long>(RaceToJob(static_cast<uint32_t>(race))));
}

PyObject* chrRaceToSex(PyObject*, PyObject* args) {
    int race = 0;
    if (!TupleGetInt(args, 0, race)) return SilentBadArgument();
    return PyInt_FromLong(static_cast<long>(RaceToSex(static_cast<uint32_t>(race))));
}

// The height is 0 when not given.
PyObject* chrSetRaceHeight(PyObject*, PyObject* args) {
    int race = 0;
    float height = 0.0f;
    if (!TupleGetInt(args, 0, race)) return ReportBadArgument();
    if (PyTuple_Size(args) > 1 && !TupleGetFloat(args, 1, height)) return ReportBadArgument();
    if (CRaceManager* races = CRaceManager::InstancePtr()) races->SetRaceHeight(static_cast<uint32_t>(race), height);
    return ReturnNone();
}

// In the client's order. Waiting for the character manager (CPythonCharacterManager: the
// selected instance, instances by VID, creation, update and drawing): DismountHorse,
// MountHorse, Destroy, Update, Deform, Render, RenderCollision, CreateInstance, DeleteInstance,
// DeleteInstanceByFade, SelectInstance, HasInstance, IsEnemy, IsNPC, IsGameMaster,
// IsPartyMember, IsStone, SetAddRenderMode, SetBlendRenderMode, Unselect, Hide, Show, Pick,
// PickAll, SetArmor, SetWeapon, ChangeShape, SetRace, SetHair, ChangeHair, SetVirtualID,
// SetNameString, SetInstanceType, SetPixelPosition, SetDirection, Revive, Die, SetMotionMode,
// SetLoopMotion, BlendLoopMotion, PushOnceMotion, PushLoopMotion, GetPixelPosition,
// SetRotation, SetRotationAll, BlendRotation, GetRotation, GetRace, GetName, GetNameByVID,
// GetGuildID, GetProjectPosition, GetVirtualNumber, GetInstanceType, GetBoundBoxOnlyXY,
// testGetPKData, FaintTest, WeaponTraceSetTexture, WeaponTraceUseAlpha, WeaponTraceUseTexture,
// MoveToDestPosition, testSetComboType, testSetAddRenderMode, testSetModulateRenderMode,
// testSetAddRenderModeRGB, testSetModulateRenderModeRGB, testSetSpecularRenderMode,
// testSetSpecularRenderMode2, testRestoreRenderMode, testSetRideMan, SetSash and Select (with
// the monster table's event type, IAbstractNonPlayer::GetEventType). RequestPetName waits for
// the game connection's pet name request (CPythonNetworkStream::SendRequestPetName).
PyMethodDef g_methods[] = {
    {"Refresh", AcceptAndIgnore, METH_VARARGS, nullptr},
    {"AttachEffectByID", AcceptAndIgnore, METH_VARARGS, nullptr},
    {"AttachEffectByName", AcceptAndIgnore, METH_VARARGS, nullptr},
    {"LookAt", AcceptAndIgnore, METH_VARARGS, nullptr},
    {"RaceToJob", chrRaceToJob, METH_VARARGS, nullptr},
    {"RaceToSex", chrRaceToSex, METH_VARARGS, nullptr},
    {"SetMoveSpeed", AcceptAndIgnore, METH_VARARGS, nullptr},
    {"SetAttackSpeed", AcceptAndIgnore, METH_VARARGS, nullptr},
    {"SetRaceHeight", chrSetRaceHeight, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

const struct {
    const char* name;
    long value;
} g_constants[] = {
    // The longest name, motions, motion modes, directions, instance types, parts, affects and
    // the server's affect types; PART_SASH last of all.
    {"PLAYER_NAME_MAX_LEN", 12},
    {"MOTION_NONE", 0},
    {"MOTION_SPAWN", 25},
    {"MOTION_WAIT", 1},
    {"MOTION_WALK", 2},
    {"MOTION_RUN", 3},
    {"MOTION_CHANGE_WEAPON", 4},
    {"MOTION_DAMAGE", 5},
    {"MOTION_DAMAGE_FLYING", 6},
    {"MOTION_STAND_UP", 7},
    {"MOTION_DAMAGE_BACK", 8},
    {"MOTION_DAMAGE_FLYING_BACK", 9},
    {"MOTION_STAND_UP_BACK", 10},
    {"MOTION_DEAD", 11},
    {"MOTION_DEAD_BACK", 12},
    {"MOTION_NORMAL_ATTACK", 13},
    {"MOTION_COMBO_ATTACK_1", 14},
    {"MOTION_COMBO_ATTACK_2", 15},
    {"MOTION_COMBO_ATTACK_3", 16},
    {"MOTION_COMBO_ATTACK_4", 17},
    {"MOTION_COMBO_ATTACK_5", 18},
    {"MOTION_COMBO_ATTACK_6", 19},
    {"MOTION_COMBO_ATTACK_7", 20},
    {"MOTION_COMBO_ATTACK_8", 21},
    {"MOTION_INTRO_WAIT", 22},
    {"MOTION_INTRO_SELECTED", 23},
    {"MOTION_INTRO_NOT_SELECTED", 24},
    {"MOTION_FISHING_THROW", 26},
    {"MOTION_FISHING_WAIT", 27},
    {"MOTION_FISHING_STOP", 28},
    {"MOTION_FISHING_REACT", 29},
    {"MOTION_FISHING_CATCH", 30},
    {"MOTION_FISHING_FAIL", 31},
    {"MOTION_STOP", 32},
    {"MOTION_SKILL", 50},
    {"MOTION_CLAP", 306},
    {"MOTION_DANCE_1", 330},
    {"MOTION_DANCE_2", 331},
    {"MOTION_DANCE_3", 332},
    {"MOTION_DANCE_4", 333},
    {"MOTION_DANCE_5", 334},
    {"MOTION_DANCE_6", 335},
    {"MOTION_CONGRATULATION", 347},
    {"MOTION_SELFIE", 348},
    {"MOTION_DANCE_7", 349},
    {"MOTION_DOZE", 350},
    {"MOTION_EXERCISE", 351},
    {"MOTION_PUSHUP", 352},
    {"MOTION_FORGIVE", 353},
    {"MOTION_ANGRY", 354},
    {"MOTION_ATTRACTIVE", 355},
    {"MOTION_SAD", 356},
    {"MOTION_SHY", 357},
    {"MOTION_CHEERUP", 358},
    {"MOTION_BANTER", 359},
    {"MOTION_JOY", 360},
    {"MOTION_CHEERS_1", 307},
    {"MOTION_CHEERS_2", 308},
    {"MOTION_KISS_WITH_WARRIOR", 309},
    {"MOTION_KISS_WITH_ASSASSIN", 310},
    {"MOTION_KISS_WITH_SURA", 311},
    {"MOTION_KISS_WITH_SHAMAN", 312},
    {"MOTION_KISS_WITH_WOLFMAN", 313},
    {"MOTION_FRENCH_KISS_WITH_WARRIOR", 314},
    {"MOTION_FRENCH_KISS_WITH_ASSASSIN", 315},
    {"MOTION_FRENCH_KISS_WITH_SURA", 316},
    {"MOTION_FRENCH_KISS_WITH_SHAMAN", 317},
    {"MOTION_FRENCH_KISS_WITH_WOLFMAN", 318},
    {"MOTION_SLAP_HIT_WITH_WARRIOR", 319},
    {"MOTION_SLAP_HIT_WITH_ASSASSIN", 320},
    {"MOTION_SLAP_HIT_WITH_SURA", 321},
    {"MOTION_SLAP_HIT_WITH_SHAMAN", 322},
    {"MOTION_SLAP_HIT_WITH_WOLFMAN", 323},
    {"MOTION_SLAP_HURT_WITH_WARRIOR", 324},
    {"MOTION_SLAP_HURT_WITH_ASSASSIN", 325},
    {"MOTION_SLAP_HURT_WITH_SURA", 326},
    {"MOTION_SLAP_HURT_WITH_SHAMAN", 327},
    {"MOTION_SLAP_HURT_WITH_WOLFMAN", 328},
    {"MOTION_DIG", 329},
    {"MOTION_MODE_RESERVED", 0},
    {"MOTION_MODE_GENERAL", 1},
    {"MOTION_MODE_ONEHAND_SWORD", 2},
    {"MOTION_MODE_TWOHAND_SWORD", 3},
    {"MOTION_MODE_DUALHAND_SWORD", 4},
    {"MOTION_MODE_CLAW", 5},
    {"MOTION_MODE_BOW", 6},
    {"MOTION_MODE_BOW_SPECIAL", 19},
    {"MOTION_MODE_FAN", 7},
    {"MOTION_MODE_BELL", 8},
    {"MOTION_MODE_FISHING", 9},
    {"MOTION_MODE_HORSE", 10},
    {"MOTION_MODE_HORSE_ONEHAND_SWORD", 11},
    {"MOTION_MODE_HORSE_TWOHAND_SWORD", 12},
    {"MOTION_MODE_HORSE_DUALHAND_SWORD", 13},
    {"MOTION_MODE_HORSE_CLAW", 14},
    {"MOTION_MODE_HORSE_BOW", 15},
    {"MOTION_MODE_HORSE_FAN", 16},
    {"MOTION_MODE_HORSE_BELL", 17},
    {"MOTION_MODE_WEDDING_DRESS", 18},
    {"DIR_NORTH", 0},
    {"DIR_NORTHEAST", 1},
    {"DIR_EAST", 2},
    {"DIR_SOUTHEAST", 3},
    {"DIR_SOUTH", 4},
    {"DIR_SOUTHWEST", 5},
    {"DIR_WEST", 6},
    {"DIR_NORTHWEST", 7},
    {"INSTANCE_TYPE_PLAYER", 6},
    {"INSTANCE_TYPE_NPC", 1},
    {"INSTANCE_TYPE_ENEMY", 0},
    {"INSTANCE_TYPE_BUILDING", 5},
    {"INSTANCE_TYPE_OBJECT", 10},
    {"PART_WEAPON", 1},
    {"PART_HEAD", 2},
    {"PART_WEAPON_LEFT", 3},
    {"AFFECT_POISON", 3},
    {"AFFECT_SLOW", 4},
    {"AFFECT_STUN", 5},
    {"AFFECT_MOV_SPEED_POTION", 11},
    {"AFFECT_ATT_SPEED_POTION", 12},
    {"AFFECT_JEOKRANG", 14},
    {"AFFECT_CHEONGRANG", 15},
    {"AFFECT_FISH_MIND", 13},
    {"AFFECT_JEONGWI", 16},
    {"AFFECT_GEOMGYEONG", 17},
    {"AFFECT_CHEONGEUN", 18},
    {"AFFECT_GYEONGGONG", 19},
    {"AFFECT_EUNHYEONG", 20},
    {"AFFECT_GWIGEOM", 21},
    {"AFFECT_GONGPO", 22},
    {"AFFECT_JUMAGAP", 23},
    {"AFFECT_HOSIN", 24},
    {"AFFECT_BOHO", 25},
    {"AFFECT_KWAESOK", 26},
    {"AFFECT_HEUKSIN", 27},
    {"AFFECT_MUYEONG", 28},
    {"AFFECT_GICHEON", 31},
    {"AFFECT_JEUNGRYEOK", 32},
    {"AFFECT_PABEOP", 34},
    {"AFFECT_FALLEN_CHEONGEUN", 35},
    {"AFFECT_CHINA_FIREWORK", 40},
    {"AFFECT_STATUE1", 45},
    {"AFFECT_STATUE2", 46},
    {"AFFECT_STATUE3", 47},
    {"AFFECT_STATUE4", 48},
    {"AFFECT_RESIST_BUFF", 65},
    {"AFFECT_CRITICAL_BUFF", 66},
    {"AFFECT_REFLECT_BUFF", 67},
    {"AFFECT_BLEEDING", 44},
    {"NEW_AFFECT_MALL", 510},
    {"NEW_AFFECT_NO_DEATH_PENALTY", 511},
    {"NEW_AFFECT_SKILL_BOOK_BONUS", 512},
    {"NEW_AFFECT_SKILL_BOOK_NO_DELAY", 513},
    {"NEW_AFFECT_EXP_BONUS", 500},
    {"NEW_AFFECT_EXP_BONUS_EURO_FREE", 516},
    {"NEW_AFFECT_EXP_BONUS_EURO_FREE_UNDER_15", 517},
    {"NEW_AFFECT_ITEM_BONUS", 501},
    {"NEW_AFFECT_SAFEBOX", 502},
    {"NEW_AFFECT_AUTOLOOT", 503},
    {"NEW_AFFECT_FISH_MIND", 504},
    {"NEW_AFFECT_MARRIAGE_FAST", 505},
    {"NEW_AFFECT_GOLD_BONUS", 506},
    {"NEW_AFFECT_AUTO_HP_RECOVERY", 534},
    {"NEW_AFFECT_AUTO_SP_RECOVERY", 535},
    {"NEW_AFFECT_DRAGON_SOUL_QUALIFIED", 540},
    {"NEW_AFFECT_DRAGON_SOUL_DECK1", 541},
    {"NEW_AFFECT_DRAGON_SOUL_DECK2", 542},
    {"NEW_AFFECT_EXP_BONUS_EVENT", 557},
    {"NEW_AFFECT_ATT_SPEED_SLOW", 558},
    {"PART_SASH", 5},
};

}  // namespace

void initchr() {
    PyObject* module = Py_InitModule("chr", g_methods);
    if (!module) {
        TraceError("initchr: the module cannot be created");
        return;
    }
    for (const auto& constant : g_constants) PyModule_AddIntConstant(module, constant.name, constant.value);
}
