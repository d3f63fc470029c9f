/*
 * Keeps the safe box and mall as two vectors of slot records, sized when the store is opened.
 * FindSlot bounds-checks each slot and logs any failure. Setters overwrite a slot or reset it to a
 * default record. Getters copy out the vnum or hand out a pointer into the vector.
 */
#include "client/features/PythonSafeBox.h"

#include "engine/base/Log.h"

namespace {

// A negative row count opens an empty store.
std::vector<TItemSlotData> EmptySlots(int rows) {
    // The row count is widened to size_t before multiplying. Nine rows give 45 slots, and zero
    // rows give an empty store.
    return std::vector<TItemSlotData>(rows > 0 ? static_cast<size_t>(rows) * CPythonSafeBox::SAFEBOX_SLOT_X_COUNT : 0);
}

// The slot's record, or null with the error line "<method>(dwSlotIndex=<slot>) - Strange slot index".
template <typename Slots>
auto* FindSlot(Slots& slots, uint32_t slot, const char* method) {
    // The slot is unsigned, so one comparison rejects everything past the end, and an empty store
    // rejects every slot. The template serves both const and non-const vectors and keeps their
    // constness.
    if (slot >= slots.size()) {
        // The cast prints slots above the int range as negative, so 4294967295 shows as -1.
        TraceError("CPythonSafeBox::%s(dwSlotIndex=%d) - Strange slot index", method, static_cast<int>(slot));
        // Casting null to the element pointer type lets both returns deduce one type.
        return static_cast<decltype(&slots[0])>(nullptr);
    }
    return &slots[slot];
}

}  // namespace

void CPythonSafeBox::OpenSafeBox(int rows) {
    // This resets only the safe box's money and slots. The mall vector is untouched.
    m_money = 0;
    m_isOpen = true;
    m_safeboxSlots = EmptySlots(rows);
}

void CPythonSafeBox::SetItemData(uint32_t slot, const TItemSlotData& data) {
    if (TItemSlotData* item = FindSlot(m_safeboxSlots, slot, "SetItemData")) *item = data;
}

void CPythonSafeBox::DelItemData(uint32_t slot) {
    // Deleting resets the slot to a default record instead of shrinking the vector, so later slots
    // keep their numbers.
    if (TItemSlotData* item = FindSlot(m_safeboxSlots, slot, "DelItemData")) *item = TItemSlotData();
}

bool CPythonSafeBox::GetSlotItemID(uint32_t slot, uint32_t* vnum) const {
    const TItemSlotData* item = FindSlot(m_safeboxSlots, slot, "GetSlotItemID");
    if (!item) return false;
    *vnum = item->vnum;
    return true;
}

bool CPythonSafeBox::GetItemDataPtr(uint32_t slot, const TItemSlotData** data) const {
    const TItemSlotData* item = FindSlot(m_safeboxSlots, slot, "GetItemData");
    if (!item) return false;
    *data = item;
    return true;
}

// Any pointer from GetMallItemDataPtr dangles once this replaces the vector.
void CPythonSafeBox::OpenMall(int rows) { m_mallSlots = EmptySlots(rows); }

void CPythonSafeBox::SetMallItemData(uint32_t slot, const TItemSlotData& data) {
    if (TItemSlotData* item = FindSlot(m_mallSlots, slot, "SetMallItemData")) *item = data;
}

void CPythonSafeBox::DelMallItemData(uint32_t slot) {
    if (TItemSlotData* item = FindSlot(m_mallSlots, slot, "DelMallItemData")) *item = TItemSlotData();
}

bool CPythonSafeBox::GetMallSlotItemID(uint32_t slot, uint32_t* vnum) const {
    const TItemSlotData* item = FindSlot(m_mallSlots, slot, "GetMallSlotItemID");
    if (!item) return false;
    *vnum = item->vnum;
    return true;
}

bool CPythonSafeBox::GetMallItemDataPtr(uint32_t slot, const TItemSlotData** data) const {
    // The mall's record lookup writes the same line as its vnum lookup.
    const TItemSlotData* item = FindSlot(m_mallSlots, slot, "GetMallSlotItemID");
    if (!item) return false;
    *data = item;
    return true;
}
