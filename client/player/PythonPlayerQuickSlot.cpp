// The quick slots: 36 global slots the server fills, seen by the scripts as 8 local slots on
// the current one of 4 pages. Changes the scripts ask for go to the server as requests; the
// slots themselves change only when the server answers.
#include <utility>

#include "client/base/GameSenders.h"
#include "client/player/PythonPlayer.h"
#include "engine/script/PythonCall.h"

namespace {

// The game connection, null while there is none (tools and tests without one).
IGameSenders* Senders() { return IGameSenders::InstancePtr(); }

}  // namespace

void CPythonPlayer::SetQuickSlot(uint32_t index, uint8_t type, uint8_t position) {
    if (index >= kQuickSlotCount) return;
    m_status.quickSlots[index].type = type;
    m_status.quickSlots[index].position = position;
}

void CPythonPlayer::DelQuickSlot(uint32_t index) {
    if (index >= kQuickSlotCount) return;
    m_status.quickSlots[index] = TQuickSlot{};
}

void CPythonPlayer::MoveQuickSlot(uint32_t a, uint32_t b) {
    if (a >= kQuickSlotCount || b >= kQuickSlotCount) return;
    std::swap(m_status.quickSlots[a], m_status.quickSlots[b]);
}

void CPythonPlayer::SetQuickPage(int32_t page) {
    // Any number lands on a page, negative ones counted back from the last page.
    m_status.quickPage = (page % kQuickPageCount + kQuickPageCount) % kQuickPageCount;
    __RefreshInventory();
}

uint32_t CPythonPlayer::LocalQuickSlotIndexToGlobalQuickSlotIndex(uint32_t local) const {
    return local + static_cast<uint32_t>(m_status.quickPage) * kLocalQuickSlotCount;
}

void CPythonPlayer::GetGlobalQuickSlot(uint32_t global, uint8_t* type, uint8_t* position) const {
    if (global >= kQuickSlotCount) {
        *type = SLOT_TYPE_NONE;
        *position = 0;
        return;
    }
    *type = m_status.quickSlots[global].type;
    *position = m_status.quickSlots[global].position;
}

void CPythonPlayer::GetLocalQuickSlot(uint32_t local, uint8_t* type, uint8_t* position) const {
    // A local index this large would wrap past the page offset onto a real slot.
    const uint32_t global = local < kQuickSlotCount ? LocalQuickSlotIndexToGlobalQuickSlotIndex(local) : local;
    GetGlobalQuickSlot(global, type, position);
}

void CPythonPlayer::RemoveQuickSlotByValue(uint8_t type, uint8_t position) {
    for (uint32_t global = 0; global < kQuickSlotCount; ++global) {
        const TQuickSlot& slot = m_status.quickSlots[global];
        if (slot.type != type || slot.position != position) continue;
        if (IGameSenders* senders = Senders()) senders->SendQuickSlotDelPacket(static_cast<uint8_t>(global));
    }
}

void CPythonPlayer::RequestAddLocalQuickSlot(uint32_t local, uint8_t type, uint8_t position) {
    if (local >= kLocalQuickSlotCount) return;
    const uint32_t global = LocalQuickSlotIndexToGlobalQuickSlotIndex(local);
    if (IGameSenders* senders = Senders())
        senders->SendQuickSlotAddPacket(static_cast<uint8_t>(global), type, position);
}

void CPythonPlayer::RequestAddToEmptyLocalQuickSlot(uint8_t type, uint8_t position) {
    for (uint32_t local = 0; local < kLocalQuickSlotCount; ++local) {
        uint8_t slotType = 0, slotPosition = 0;
        GetLocalQuickSlot(local, &slotType, &slotPosition);
        if (slotType != SLOT_TYPE_NONE) continue;
        RequestAddLocalQuickSlot(local, type, position);
        return;
    }
}

void CPythonPlayer::RequestDeleteGlobalQuickSlot(uint32_t global) {
    if (global >= kQuickPageCount * kLocalQuickSlotCount) return;
    if (IGameSenders* senders = Senders()) senders->SendQuickSlotDelPacket(static_cast<uint8_t>(global));
}

void CPythonPlayer::RequestMoveGlobalQuickSlotToLocalQuickSlot(uint32_t global, uint32_t local) {
    // The slot numbers travel as single bytes, as the script handed them.
    const uint32_t target = LocalQuickSlotIndexToGlobalQuickSlotIndex(local);
    if (IGameSenders* senders = Senders())
        senders->SendQuickSlotSwapPacket(static_cast<uint8_t>(global), static_cast<uint8_t>(target));
}

void CPythonPlayer::RequestUseLocalQuickSlot(uint32_t local) {
    if (local >= kLocalQuickSlotCount) return;
    uint8_t type = 0, position = 0;
    GetLocalQuickSlot(local, &type, &position);
    switch (type) {
        case SLOT_TYPE_INVENTORY:
            if (IGameSenders* senders = Senders()) senders->SendItemUsePacket(TItemCellPos(INVENTORY, position));
            break;
        case SLOT_TYPE_SKILL:
            ClickSkillSlot(position);
            break;
        case SLOT_TYPE_EMOTION:
            if (m_gameWindow.Get()) __RunGameWindowMethod("BINARY_ActEmotion", BuildIntArgs(position));
            break;
        default:
            break;
    }
}
