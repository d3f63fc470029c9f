/*
 * Stores both sides of a trade behind bounds checks: every setter first tests the slot, and the
 * socket or attribute index where one is given, against the array sizes and does nothing when out
 * of range; every getter answers zero instead. The helpers take the side as a parameter, so each
 * self/target pair of header wrappers shares one body.
 */
#include "client/features/PythonExchange.h"

#include <cstring>

namespace {

bool IsSocket(int socket) { return socket >= 0 && socket < CPythonExchange::ITEM_SOCKET_SLOT_MAX_NUM; }
bool IsAttribute(int index) { return index >= 0 && index < CPythonExchange::ITEM_ATTRIBUTE_SLOT_MAX_NUM; }

}  // namespace

void CPythonExchange::Clear() {
    // Assigning a value-initialised SExchangeData zeroes the name and every array in one step.
    m_self = SExchangeData();
    m_victim = SExchangeData();
}

void CPythonExchange::SetItemTransmutation(int slot, uint32_t vnum, bool isSelf) {
    if (!IsSlot(slot)) return;
    (isSelf ? m_self : m_victim).itemTransmutation[slot] = vnum;
}

void CPythonExchange::SetName(SExchangeData& side, const char* name) {
    // Zeroing first keeps the name terminated. strncpy copies at most 24 characters into the
    // 25-byte buffer, so a 30-character name keeps its first 24 and the last byte stays 0.
    std::memset(side.name, 0, sizeof(side.name));
    // A null name leaves the buffer empty rather than keeping the old name.
    if (name) std::strncpy(side.name, name, NAME_MAX_LEN);
}

void CPythonExchange::SetItem(SExchangeData& side, int slot, uint32_t vnum, uint8_t count) {
    if (!IsSlot(slot)) return;
    side.itemVnum[slot] = vnum;
    side.itemCount[slot] = count;
}

void CPythonExchange::SetSocket(SExchangeData& side, int slot, int socket, uint32_t value) {
    if (!IsSlot(slot) || !IsSocket(socket)) return;
    side.itemSockets[slot][socket] = value;
}

void CPythonExchange::SetAttribute(SExchangeData& side, int slot, int index, uint8_t type, int16_t value) {
    if (!IsSlot(slot) || !IsAttribute(index)) return;
    // Type and value are written together, so a slot never holds half of an old attribute.
    side.itemAttributes[slot][index] = {type, value};
}

void CPythonExchange::DelItem(SExchangeData& side, int slot) {
    if (!IsSlot(slot)) return;
    side.itemVnum[slot] = 0;
    side.itemCount[slot] = 0;
}

uint32_t CPythonExchange::GetItemVnum(const SExchangeData& side, int slot) {
    return IsSlot(slot) ? side.itemVnum[slot] : 0;
}

uint8_t CPythonExchange::GetItemCount(const SExchangeData& side, int slot) {
    return IsSlot(slot) ? side.itemCount[slot] : 0;
}

uint32_t CPythonExchange::GetItemSocket(const SExchangeData& side, int slot, int socket) {
    return IsSlot(slot) && IsSocket(socket) ? side.itemSockets[slot][socket] : 0;
}

CPythonExchange::SAttribute CPythonExchange::GetItemAttribute(const SExchangeData& side, int slot, int index) {
    return IsSlot(slot) && IsAttribute(index) ? side.itemAttributes[slot][index] : SAttribute();
}

uint32_t CPythonExchange::GetItemTransmutation(const SExchangeData& side, int slot) {
    return IsSlot(slot) ? side.itemTransmutation[slot] : 0;
}
