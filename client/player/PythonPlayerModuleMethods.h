#pragma once
// What the files of the "player" module share: the argument forms of item cells, the three
// failure answers, and the method families each file defines for the one method table in
// PythonPlayerModule.cpp.
#include <cstdint>

#include "engine/script/AbstractPlayer.h"
#include "engine/script/PythonArguments.h"
#include "engine/script/PythonFwd.h"

class CPythonPlayer;

namespace playermodule {

// The player, or null before the application made it (then methods answer as for bad input).
CPythonPlayer* Player();

// The answer for the player in a method without arguments, or None without one.
template <typename Answer>
PyObject* WithPlayer(Answer answer) {
    CPythonPlayer* player = Player();
    return player ? answer(*player) : ReturnNone();
}

// The answer for the player and an integer argument (as unsigned, so a negative index reads as
// out of range); the silent answer when it does not read.
template <typename Answer>
PyObject* WithInt(PyObject* args, Answer answer) {
    int value = 0;
    CPythonPlayer* player = Player();
    if (!player || !TupleGetInt(args, 0, value)) return SilentBadArgument();
    return answer(*player, static_cast<uint32_t>(value));
}

// The same for two integer arguments.
template <typename Answer>
PyObject* WithTwoInts(PyObject* args, Answer answer) {
    int first = 0;
    int second = 0;
    CPythonPlayer* player = Player();
    if (!player || !TupleGetInt(args, 0, first) || !TupleGetInt(args, 1, second)) return SilentBadArgument();
    return answer(*player, first, second);
}

PyObject* Int(long value);

// A cell position from the arguments at `first` on, chosen by how many arguments remain after
// `trailing` further ones: one is a cell of the inventory, two a window byte and a cell short.
// `count` is 0 when the count fits neither form, else the number of position arguments;
// false when it fits none or an argument does not read.
bool ReadCell(PyObject* args, int first, int trailing, TItemCellPos& cell, int& count);

// Item cells and questions (PythonPlayerModuleItems.cpp).
PyObject* GetAutoPotionInfo(PyObject*, PyObject*);
PyObject* SetAutoPotionInfo(PyObject*, PyObject*);
PyObject* GetItemIndex(PyObject*, PyObject*);
PyObject* GetItemFlags(PyObject*, PyObject*);
PyObject* GetItemCount(PyObject*, PyObject*);
PyObject* GetItemCountByVnum(PyObject*, PyObject*);
PyObject* GetItemTorvaSocket(PyObject*, PyObject*);
PyObject* GetItemAttribute(PyObject*, PyObject*);
PyObject* GetItemBind(PyObject*, PyObject*);
PyObject* GetISellItemPrice(PyObject*, PyObject*);
PyObject* MoveItem(PyObject*, PyObject*);
PyObject* SendClickItemPacket(PyObject*, PyObject*);
PyObject* isItem(PyObject*, PyObject*);
PyObject* IsEquipmentSlot(PyObject*, PyObject*);
PyObject* IsDSEquipmentSlot(PyObject*, PyObject*);
PyObject* IsCostumeSlot(PyObject*, PyObject*);
PyObject* IsValuableItem(PyObject*, PyObject*);
PyObject* IsBeltInventorySlot(PyObject*, PyObject*);
PyObject* IsEquippingBelt(PyObject*, PyObject*);
PyObject* IsAvailableBeltInventoryCell(PyObject*, PyObject*);
PyObject* GetItemGrade(PyObject*, PyObject*);
PyObject* CanRefine(PyObject*, PyObject*);
PyObject* CanDetach(PyObject*, PyObject*);
PyObject* CanUnlock(PyObject*, PyObject*);
PyObject* CanAttachTorva(PyObject*, PyObject*);
PyObject* IsRefineGradeScroll(PyObject*, PyObject*);
PyObject* SetItemData(PyObject*, PyObject*);
PyObject* SetItemTorvaSocket(PyObject*, PyObject*);
PyObject* SetItemAttribute(PyObject*, PyObject*);
PyObject* SetItemCount(PyObject*, PyObject*);
PyObject* GetItemLink(PyObject*, PyObject*);
PyObject* SlotTypeToInvenType(PyObject*, PyObject*);
PyObject* SendDragonSoulRefine(PyObject*, PyObject*);
PyObject* GetAttendanceRewardList(PyObject*, PyObject*);
PyObject* IsAntiFlagBySlot(PyObject*, PyObject*);
PyObject* GetItemTypeBySlot(PyObject*, PyObject*);
PyObject* GetItemSubTypeBySlot(PyObject*, PyObject*);
PyObject* IsSameItemVnum(PyObject*, PyObject*);
PyObject* GetItemTransmutation(PyObject*, PyObject*);

// Input, camera, actions and the character menu (PythonPlayerModuleInput.cpp).
PyObject* PickCloseItemVector(PyObject*, PyObject*);
PyObject* PickCloseItem(PyObject*, PyObject*);
PyObject* SetMouseState(PyObject*, PyObject*);
PyObject* SetMouseFunc(PyObject*, PyObject*);
PyObject* GetMouseFunc(PyObject*, PyObject*);
PyObject* SetMouseMiddleButtonState(PyObject*, PyObject*);
PyObject* ActEmotion(PyObject*, PyObject*);
PyObject* ComboAttack(PyObject*, PyObject*);
PyObject* SetAutoCameraRotationSpeed(PyObject*, PyObject*);
PyObject* SetAttackKeyState(PyObject*, PyObject*);
PyObject* SetSingleDIKKeyState(PyObject*, PyObject*);
PyObject* EndKeyWalkingImmediately(PyObject*, PyObject*);
PyObject* ResetCameraRotation(PyObject*, PyObject*);
PyObject* SetQuickCameraMode(PyObject*, PyObject*);
PyObject* OpenCharacterMenu(PyObject*, PyObject*);

// Skill slots, quick slots and emotion icons (PythonPlayerModuleSkills.cpp).
PyObject* SetSkill(PyObject*, PyObject*);
PyObject* GetSkillIndex(PyObject*, PyObject*);
PyObject* GetSkillSlotIndex(PyObject*, PyObject*);
PyObject* GetSkillGrade(PyObject*, PyObject*);
PyObject* GetSkillLevel(PyObject*, PyObject*);
PyObject* GetSkillCurrentEfficientPercentage(PyObject*, PyObject*);
PyObject* GetSkillNextEfficientPercentage(PyObject*, PyObject*);
PyObject* ClickSkillSlot(PyObject*, PyObject*);
PyObject* ChangeCurrentSkillNumberOnly(PyObject*, PyObject*);
PyObject* UseGuildSkill(PyObject*, PyObject*);
PyObject* ClearSkillDict(PyObject*, PyObject*);
PyObject* IsSkillCoolTime(PyObject*, PyObject*);
PyObject* GetSkillCoolTime(PyObject*, PyObject*);
PyObject* IsSkillActive(PyObject*, PyObject*);
PyObject* AffectIndexToSkillIndex(PyObject*, PyObject*);
PyObject* RequestAddLocalQuickSlot(PyObject*, PyObject*);
PyObject* RequestAddToEmptyLocalQuickSlot(PyObject*, PyObject*);
PyObject* RequestDeleteGlobalQuickSlot(PyObject*, PyObject*);
PyObject* RequestMoveGlobalQuickSlotToLocalQuickSlot(PyObject*, PyObject*);
PyObject* RequestUseLocalQuickSlot(PyObject*, PyObject*);
PyObject* LocalQuickSlotIndexToGlobalQuickSlotIndex(PyObject*, PyObject*);
PyObject* GetQuickPage(PyObject*, PyObject*);
PyObject* SetQuickPage(PyObject*, PyObject*);
PyObject* GetLocalQuickSlot(PyObject*, PyObject*);
PyObject* GetGlobalQuickSlot(PyObject*, PyObject*);
PyObject* RemoveQuickSlotByValue(PyObject*, PyObject*);
PyObject* RegisterEmotionIcon(PyObject*, PyObject*);
PyObject* GetEmotionIconImage(PyObject*, PyObject*);

}  // namespace playermodule
