// The "player" module's skill slots, quick slots and emotion icons. Slot and quick-slot
// numbers are compared unsigned, so a negative one reads as out of range.
#include <Python.h>

#include <map>

#include "client/player/PythonPlayer.h"
#include "client/player/PythonPlayerModuleMethods.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/script/PythonArguments.h"

namespace playermodule {
namespace {

// Emotion number to its icon; the first registration of a number stays. The resource manager
// keeps the images alive.
std::map<int32_t, CGraphicImage*>& EmotionIcons() {
    // Function-local static, built on first use and kept for the rest of the run, so every
    // registration and lookup in this file shares the one map.
    static std::map<int32_t, CGraphicImage*> icons;
    return icons;
}

// Both bytes widen to int for the "ii" format, so the script gets a two-number tuple (type,
// position).
PyObject* QuickSlot(uint8_t type, uint8_t position) { return Py_BuildValue("ii", type, position); }

}  // namespace

// SetSkill passes both numbers on as unsigned. The player ignores a slot at or past
// kSkillSlotCount, and otherwise also maps the skill index to that slot. That map is what
// GetSkillSlotIndex reads later.
PyObject* SetSkill(PyObject*, PyObject* args) {
    return WithTwoInts(args, [](CPythonPlayer& p, int slot, int index) {
        p.SetSkill(static_cast<uint32_t>(slot), static_cast<uint32_t>(index));
        return ReturnNone();
    });
}

PyObject* GetSkillIndex(PyObject*, PyObject* args) {
    // A slot past the skill table answers 0, because CPythonPlayer::GetSkillIndex range-checks it.
    return WithInt(args, [](CPythonPlayer& p, uint32_t slot) { return Int(p.GetSkillIndex(slot)); });
}

PyObject* GetSkillSlotIndex(PyObject*, PyObject* args) {
    // The argument here is a skill index, not a slot. It is looked up in the map that SetSkill
    // fills. An index never set answers silently as bad input rather than with a number.
    return WithInt(args, [](CPythonPlayer& p, uint32_t index) {
        uint32_t slot = 0;
        if (!p.GetSkillSlotIndex(index, &slot)) return SilentBadArgument();
        return Int(slot);
    });
}

// Grade and level both answer 0 for a slot past the table. The level counts from the start of its
// grade, as SetSkillLevel stores it.
PyObject* GetSkillGrade(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t slot) { return Int(p.GetSkillGrade(slot)); });
}

PyObject* GetSkillLevel(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t slot) { return Int(p.GetSkillLevel(slot)); });
}

// This is the stored fraction, which SetSkillLevel computes as the locale's power for the level
// divided by 100; the next-level call below reads the value for level plus one.
PyObject* GetSkillCurrentEfficientPercentage(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t slot) {
        return Py_BuildValue("f", p.GetSkillCurrentEfficientPercentage(slot));
    });
}

PyObject* GetSkillNextEfficientPercentage(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t slot) {
        return Py_BuildValue("f", p.GetSkillNextEfficientPercentage(slot));
    });
}

// Unlike the WithInt methods, a missing player still answers None here. The player call clears
// much more than the skill map: shop and observer flags, stamina, hit counts, attendance rewards
// and the auto-attack target.
PyObject* ClearSkillDict(PyObject*, PyObject*) {
    if (CPythonPlayer* player = Player()) player->ClearSkillDict();
    return ReturnNone();
}

// False when the player's cool-time check is switched off, so the script gets 0 or 1.
PyObject* IsSkillCoolTime(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t slot) { return Int(p.IsSkillCoolTime(slot)); });
}

PyObject* GetSkillCoolTime(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t slot) {
        // The tuple is (cool time, seconds since last use). For example, cool time 10 with the
        // last use at second 100 and now at second 104 gives (10.0, 4.0). A slot past the table
        // gives (0.0, 0.0).
        return Py_BuildValue("ff", p.GetSkillCoolTime(slot), p.GetSkillElapsedCoolTime(slot));
    });
}

// Reads the flag that ActivavteSkill and DeactivavteSkill set when toggle affects arrive.
PyObject* IsSkillActive(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t slot) { return Int(p.IsSkillActive(slot)); });
}

// An affect with no skill behind it answers 0 rather than an error, so callers cannot tell it from
// skill index 0.
PyObject* AffectIndexToSkillIndex(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t affect) {
        uint32_t index = 0;
        if (!p.AffectIndexToSkillIndex(affect, &index)) return Int(0);
        return Int(index);
    });
}

// The skill window's slot presses; an unreadable slot is a TypeError.
template <void (CPythonPlayer::*Press)(uint32_t)>
PyObject* SkillSlotPress(PyObject* args) {
    // The member pointer is fixed per instantiation, so both slot presses share this body. A
    // missing player also takes the reporting path, unlike WithInt's silent one.
    int slot = 0;
    CPythonPlayer* player = Player();
    if (!player || !TupleGetInt(args, 0, slot)) return ReportBadArgument();
    (player->*Press)(static_cast<uint32_t>(slot));
    return ReturnNone();
}

PyObject* ClickSkillSlot(PyObject*, PyObject* args) { return SkillSlotPress<&CPythonPlayer::ClickSkillSlot>(args); }

PyObject* ChangeCurrentSkillNumberOnly(PyObject*, PyObject* args) {
    return SkillSlotPress<&CPythonPlayer::ChangeCurrentSkillNumberOnly>(args);
}

// The guild skill slot goes to the player unchecked here; any range check is the player's own.
PyObject* UseGuildSkill(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t slot) {
        p.UseGuildSkill(slot);
        return ReturnNone();
    });
}

// ---------------------------------------------------------------------------------------------
// Quick slots

PyObject* RequestAddLocalQuickSlot(PyObject*, PyObject* args) {
    // Type and position are cut to bytes, so position 300 travels as 44. The player drops a local
    // index at or past kLocalQuickSlotCount and only sends a request; the slot changes when the
    // server answers.
    int local = 0;
    int type = 0;
    int position = 0;
    CPythonPlayer* player = Player();
    if (!player || !TupleGetInt(args, 0, local) || !TupleGetInt(args, 1, type) || !TupleGetInt(args, 2, position))
        return SilentBadArgument();
    player->RequestAddLocalQuickSlot(static_cast<uint32_t>(local), static_cast<uint8_t>(type),
                                     static_cast<uint8_t>(position));
    return ReturnNone();
}

// Picks the first local slot on the current page whose type is SLOT_TYPE_NONE. When the page is
// full, nothing is sent.
PyObject* RequestAddToEmptyLocalQuickSlot(PyObject*, PyObject* args) {
    return WithTwoInts(args, [](CPythonPlayer& p, int type, int position) {
        p.RequestAddToEmptyLocalQuickSlot(static_cast<uint8_t>(type), static_cast<uint8_t>(position));
        return ReturnNone();
    });
}

// The player rejects a global index at or past the page count times the local count; otherwise
// only a delete request is sent.
PyObject* RequestDeleteGlobalQuickSlot(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t global) {
        p.RequestDeleteGlobalQuickSlot(global);
        return ReturnNone();
    });
}

// The local index is offset by the current page. Both indices are then sent as bytes without a
// range check.
PyObject* RequestMoveGlobalQuickSlotToLocalQuickSlot(PyObject*, PyObject* args) {
    return WithTwoInts(args, [](CPythonPlayer& p, int global, int local) {
        p.RequestMoveGlobalQuickSlotToLocalQuickSlot(static_cast<uint32_t>(global), static_cast<uint32_t>(local));
        return ReturnNone();
    });
}

// The slot's type decides what happens: an inventory item sends a use packet, a skill clicks that
// skill slot, and an emotion calls the game window's BINARY_ActEmotion.
PyObject* RequestUseLocalQuickSlot(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t local) {
        p.RequestUseLocalQuickSlot(local);
        return ReturnNone();
    });
}

// Plain arithmetic with no range check: local plus current page times kLocalQuickSlotCount.
PyObject* LocalQuickSlotIndexToGlobalQuickSlotIndex(PyObject*, PyObject* args) {
    return WithInt(
        args, [](CPythonPlayer& p, uint32_t local) { return Int(p.LocalQuickSlotIndexToGlobalQuickSlotIndex(local)); });
}

// Unlike ClearSkillDict, a missing player answers silently as bad input here.
PyObject* GetQuickPage(PyObject*, PyObject*) {
    CPythonPlayer* player = Player();
    return player ? Int(player->GetQuickPage()) : SilentBadArgument();
}

PyObject* SetQuickPage(PyObject*, PyObject* args) {
    // The cast back to int32_t restores a negative page, so -1 lands on the last page through
    // SetQuickPage's double modulo. Every page change also refreshes the inventory.
    return WithInt(args, [](CPythonPlayer& p, uint32_t page) {
        p.SetQuickPage(static_cast<int32_t>(page));
        return ReturnNone();
    });
}

// An index past the global slots answers (SLOT_TYPE_NONE, 0) instead of reading outside the table.
PyObject* GetLocalQuickSlot(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t local) {
        uint8_t type = 0;
        uint8_t position = 0;
        p.GetLocalQuickSlot(local, &type, &position);
        return QuickSlot(type, position);
    });
}

PyObject* GetGlobalQuickSlot(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t global) {
        uint8_t type = 0;
        uint8_t position = 0;
        p.GetGlobalQuickSlot(global, &type, &position);
        return QuickSlot(type, position);
    });
}

// Every global slot holding this exact type and position gets its own delete request, so
// duplicates on several pages all go.
PyObject* RemoveQuickSlotByValue(PyObject*, PyObject* args) {
    return WithTwoInts(args, [](CPythonPlayer& p, int type, int position) {
        p.RemoveQuickSlotByValue(static_cast<uint8_t>(type), static_cast<uint8_t>(position));
        return ReturnNone();
    });
}

// ---------------------------------------------------------------------------------------------
// Emotion icons

PyObject* RegisterEmotionIcon(PyObject*, PyObject* args) {
    // Needs no player. The file string belongs to the argument tuple and is used only during this
    // call.
    int emotion = 0;
    const char* file = nullptr;
    if (!TupleGetInt(args, 0, emotion) || !TupleGetString(args, 1, file)) return SilentBadArgument();
    CResourceManager* resources = CResourceManager::InstancePtr();
    // A number already registered keeps its first icon, and the file is not even loaded. Without a
    // resource manager, nothing is stored.
    if (!resources || EmotionIcons().count(emotion)) return ReturnNone();
    CResource* resource = resources->GetResourcePointer(file);
    // Only an image resource is kept. A missing file or another resource type leaves the number
    // free for a later registration.
    if (resource && resource->IsType(CGraphicImage::Type()))
        EmotionIcons().emplace(emotion, static_cast<CGraphicImage*>(resource));
    return ReturnNone();
}

PyObject* GetEmotionIconImage(PyObject*, PyObject* args) {
    int emotion = 0;
    if (!TupleGetInt(args, 0, emotion)) return SilentBadArgument();
    const auto found = EmotionIcons().find(emotion);
    // An unregistered emotion answers 0 instead of a handle.
    if (found == EmotionIcons().end()) return Int(0);
    // The image is handed to the script as a handle from the script handle table, not as the
    // pointer itself.
    return BuildHandle(CScriptHandleTable::Add(found->second));
}

}  // namespace playermodule
