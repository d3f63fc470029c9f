// The Game phase's trade packet and the trade requests.
#include "client/character/InstanceBase.h"
#include "client/features/PythonExchange.h"
#include "client/player/PythonPlayer.h"
#include "client/protocol/GameItemRecords.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"

namespace {

// Subheaders of received trade packets, numbered from 0 in this order: START 0, ITEM_ADD 1,
// ITEM_DEL 2, ELK_ADD 3, ACCEPT 4, END 5, ALREADY 6, LESS_ELK 7, WON_ADD 8. The requests below
// reuse START, ITEM_ADD, ELK_ADD, ACCEPT and END with the same numbers.
enum : uint8_t {
    EXCHANGE_SUBHEADER_START,
    EXCHANGE_SUBHEADER_ITEM_ADD,
    EXCHANGE_SUBHEADER_ITEM_DEL,
    EXCHANGE_SUBHEADER_ELK_ADD,
    EXCHANGE_SUBHEADER_ACCEPT,
    EXCHANGE_SUBHEADER_END,
    EXCHANGE_SUBHEADER_ALREADY,
    EXCHANGE_SUBHEADER_LESS_ELK,
    EXCHANGE_SUBHEADER_WON_ADD,
};
// So the same action is 8 when received and 6 when sent, and a received 6 means ALREADY; sending
// EXCHANGE_SUBHEADER_WON_ADD here would carry the wrong number.
constexpr uint8_t kExchangeRequestWonAdd = 6;  // the requests number it after the exit

// Status index passed to GetStatus to read the own level when a trade starts.
constexpr uint32_t kLevelStatus = 1;
// The cell written by every request except the item-add one, which alone passes a real inventory
// position.
const TItemCellPos kNoCell(INVENTORY, 0xFFFF);

// The 0x1B request: argument 1, the trade slot, the item position.
CPacketWriter ExchangeRequest(uint8_t subHeader, uint32_t argument, uint8_t slot = 0, TItemCellPos cell = kNoCell) {
    // Layout: subheader byte, 32-bit argument, slot byte, then the cell as gamepacket::WriteCell
    // lays it out; the slot is 0 unless given.
    CPacketWriter packet(0x1B);
    packet.U8(subHeader).U32(argument).U8(slot);
    gamepacket::WriteCell(packet, cell);
    return packet;
}

}  // namespace

// Every subheader uses one fixed layout, so all fields are read into locals before dispatch; a
// short packet returns false before any trade state or window changes. A nonzero side byte means
// the own side; argument is the item vnum, amount, accept flag or partner VID, depending on the
// subheader.
bool CPythonNetworkStream::RecvExchangePacket(CPacketReader& packet) {
    uint8_t subHeader = 0, side = 0;
    uint16_t slot = 0;
    uint32_t argument = 0, count = 0, transmutation = 0;
    uint32_t sockets[TORVA_SOCKET_MAX_NUM] = {};
    TPlayerItemAttribute attributes[ATTRIBUTE_SLOT_MAX_NUM] = {};
    TItemCellPos cell;
    if (!packet.Skip(1) || !packet.ReadU8(subHeader) || !packet.ReadU8(side) || !packet.ReadU32(argument) ||
        !packet.Skip(1) || !packet.ReadU16(slot) || !packet.ReadU32(count) ||
        !gamepacket::ReadSockets(packet, sockets) || !gamepacket::ReadAttributes(packet, attributes) ||
        !gamepacket::ReadCell(packet, cell) || !packet.ReadU32(transmutation))
        return false;
    CPythonExchange* exchange = CPythonExchange::InstancePtr();
    // With no trade manager the packet is still consumed and reported handled.
    if (!exchange) return true;
    const bool isSelf = side != 0;

    switch (subHeader) {
        case EXCHANGE_SUBHEADER_START: {
            // Clearing before Start drops the items, names and amounts of any earlier trade.
            exchange->Clear();
            exchange->Start();
            // Own name, level and race are set only when their singletons exist. The partner is
            // looked up by the VID in argument, and if it is not found the target fields stay as
            // Clear left them.
            if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr()) {
                exchange->SetSelfName(player->GetName());
                exchange->SetLevelToSelf(static_cast<uint32_t>(player->GetStatus(kLevelStatus)));
            }
            if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) exchange->SetRaceToSelf(player->GetRace());
            if (CInstanceBase* partner = FindInstance(argument)) {
                exchange->SetTargetName(partner->GetNameString().c_str());
                exchange->SetRaceToTarget(partner->GetRace());
                exchange->SetLevelToTarget(static_cast<uint32_t>(partner->GetLevel()));
            }
            RunGameWindowMethod("StartExchange", BuildEmptyArgs());
            __RefreshInventoryWindow();
            break;
        }
        case EXCHANGE_SUBHEADER_ITEM_ADD:
            if (isSelf) {
                // The count is narrowed to one byte, so 300 arrives as 44.
                exchange->SetItemToSelf(slot, argument, static_cast<uint8_t>(count));
                // Every socket and attribute index is written, zeros included, so nothing from an
                // item that held this slot before survives.
                for (int i = 0; i < static_cast<int>(TORVA_SOCKET_MAX_NUM); ++i)
                    exchange->SetItemTorvaSocketToSelf(slot, i, sockets[i]);
                for (int i = 0; i < static_cast<int>(ATTRIBUTE_SLOT_MAX_NUM); ++i)
                    exchange->SetItemAttributeToSelf(slot, i, attributes[i].type, attributes[i].value);
            } else {
                exchange->SetItemToTarget(slot, argument, static_cast<uint8_t>(count));
                for (int i = 0; i < static_cast<int>(TORVA_SOCKET_MAX_NUM); ++i)
                    exchange->SetItemTorvaSocketToTarget(slot, i, sockets[i]);
                for (int i = 0; i < static_cast<int>(ATTRIBUTE_SLOT_MAX_NUM); ++i)
                    exchange->SetItemAttributeToTarget(slot, i, attributes[i].type, attributes[i].value);
            }
            // One call covers both sides; isSelf chooses which.
            exchange->SetItemTransmutation(slot, transmutation, isSelf);
            // Only the own side's additions reach the game window, with the source inventory
            // window, cell and trade slot.
            if (isSelf) RunGameWindowMethod("BINARY_AddItemToExchange", BuildArgs({cell.windowType, cell.cell, slot}));
            __RefreshExchangeWindow();
            __RefreshInventoryWindow();
            break;
        case EXCHANGE_SUBHEADER_ITEM_DEL:
            // The slot is argument 1 here; the managers refuse one out of range.
            if (isSelf)
                exchange->DelItemOfSelf(static_cast<int>(argument));
            else
                exchange->DelItemOfTarget(static_cast<int>(argument));
            __RefreshExchangeWindow();
            __RefreshInventoryWindow();
            break;
        case EXCHANGE_SUBHEADER_ELK_ADD:
            // The amount travels in argument; the side byte chooses whose amount is set.
            isSelf ? exchange->SetElkToSelf(argument) : exchange->SetElkToTarget(argument);
            __RefreshExchangeWindow();
            break;
        case EXCHANGE_SUBHEADER_ACCEPT:
            // The accept value is narrowed to one byte.
            isSelf ? exchange->SetAcceptToSelf(static_cast<uint8_t>(argument))
                   : exchange->SetAcceptToTarget(static_cast<uint8_t>(argument));
            __RefreshExchangeWindow();
            break;
        case EXCHANGE_SUBHEADER_END:
            RunGameWindowMethod("EndExchange", BuildEmptyArgs());
            __RefreshInventoryWindow();
            exchange->End();
            break;
        case EXCHANGE_SUBHEADER_ALREADY:
            // ALREADY and LESS_ELK only write a trace line; no trade state changes.
            TraceFormat("trade_already");
            break;
        case EXCHANGE_SUBHEADER_LESS_ELK:
            TraceFormat("trade_less_elk");
            break;
        case EXCHANGE_SUBHEADER_WON_ADD:
            isSelf ? exchange->SetWonToSelf(argument) : exchange->SetWonToTarget(argument);
            __RefreshExchangeWindow();
            break;
        // Unknown subheaders are consumed and ignored, so the stream keeps reading.
        default:
            break;
    }
    return true;
}

// The error text goes through "%s", so a percent sign in it is printed as written; false is
// returned only when SendPacket fails.
bool CPythonNetworkStream::__SendOrTrace(const CPacketWriter& packet, const char* error) {
    if (SendPacket(*this, packet, ESequence::With)) return true;
    TraceFormat("%s", error);
    return false;
}

bool CPythonNetworkStream::SendExchangeStartPacket(uint32_t vid) {
    // When the main character cannot act the request is dropped, yet true is returned, so callers
    // see no failure.
    if (!__CanActMainInstance()) return true;
    // The start trace is written only after the request has been queued.
    if (!__SendOrTrace(ExchangeRequest(EXCHANGE_SUBHEADER_START, vid), "send_trade_start_packet Error\n")) return false;
    TraceFormat("send_trade_start_packet   vid %d \n", vid);
    return true;
}

bool CPythonNetworkStream::SendExchangeItemAddPacket(TItemCellPos cell, uint8_t slot) {
    if (!__CanActMainInstance()) return true;
    // The argument is 0; the item is named by its inventory cell and the trade slot it should
    // fill.
    return __SendOrTrace(ExchangeRequest(EXCHANGE_SUBHEADER_ITEM_ADD, 0, slot, cell),
                         "send_trade_item_add_packet Error\n");
}

bool CPythonNetworkStream::SendExchangeItemDelPacket(uint8_t slot) {
    (void)slot;  // the server takes no item back out of a trade
    return true;
}

bool CPythonNetworkStream::SendExchangeElkAddPacket(uint32_t money) {
    if (!__CanActMainInstance()) return true;
    return __SendOrTrace(ExchangeRequest(EXCHANGE_SUBHEADER_ELK_ADD, money), "send_trade_elk_add_packet Error\n");
}

bool CPythonNetworkStream::SendExchangeAcceptPacket() {
    if (!__CanActMainInstance()) return true;
    return __SendOrTrace(ExchangeRequest(EXCHANGE_SUBHEADER_ACCEPT, 0), "send_trade_accept_packet Error\n");
}

bool CPythonNetworkStream::SendExchangeExitPacket() {
    if (!__CanActMainInstance()) return true;
    return __SendOrTrace(ExchangeRequest(EXCHANGE_SUBHEADER_END, 0), "send_trade_exit_packet Error\n");
}

bool CPythonNetworkStream::SendExchangeWonAddPacket(uint32_t amount) {
    if (!__CanActMainInstance()) return true;
    // Sent with subheader 6 (kExchangeRequestWonAdd), not EXCHANGE_SUBHEADER_WON_ADD, which is 8.
    return __SendOrTrace(ExchangeRequest(kExchangeRequestWonAdd, amount), "send_trade_elk_add_packet Error\n");
}
