// The Game phase's item-improvement packets (refine information, sash combination, change look,
// dragon-soul refine) and their requests.
#include <algorithm>

#include "client/player/PythonSash.h"
#include "client/protocol/GameItemRecords.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"

namespace {

// The refine packet always carries five material pairs, whatever its count says.
constexpr uint8_t kRefineMaterialMax = 5;
// Requests without an item send this first inventory cell in their position field.
const TItemCellPos kFirstCell(INVENTORY, 0);
// Cell 0xFFFF marks an unused entry in the dragon-soul refine request.
const TItemCellPos kNoCell(INVENTORY, 0xFFFF);

// The received sash sub-headers count up from 0. The requests below use their own literal
// sub-headers: 0 to 3 for close, add, remove and refine.
enum : uint8_t {
    SASH_SUBHEADER_OPEN,
    SASH_SUBHEADER_CLOSE,
    SASH_SUBHEADER_ADDED,
    SASH_SUBHEADER_REMOVED,
    SASH_SUBHEADER_REFINED,
};
// As with the sash, the requests below use their own numbers: 1 to 4 for close, add, remove and
// refine.
enum : uint8_t {
    CHANGE_LOOK_SUBHEADER_OPEN,
    CHANGE_LOOK_SUBHEADER_CLOSE,
    CHANGE_LOOK_SUBHEADER_ADDED,
    CHANGE_LOOK_SUBHEADER_REMOVED,
    CHANGE_LOOK_SUBHEADER_REFINED,
};
// Sub-headers 5 to 10 all count as a failure in RecvDragonSoulRefine, 11 is success, and any other
// is ignored.
enum : uint8_t {
    DS_SUB_HEADER_OPEN = 0,
    DS_SUB_HEADER_REFINE_FAIL = 5,
    DS_SUB_HEADER_REFINE_FAIL_TOO_MUCH_MATERIAL = 10,
    DS_SUB_HEADER_REFINE_SUCCEED = 11,
};

// The sash request 0xD3: window flag 0, price 0, the slot, the item position, no results.
CPacketWriter SashRequest(uint8_t subHeader, uint8_t slot = 0, TItemCellPos cell = kFirstCell) {
    // The request mirrors the layout RecvSashPacket reads: sub-header, flag byte, u32 price, slot,
    // cell and three u32 values, with every number zero.
    CPacketWriter packet(0xD3);
    packet.U8(subHeader).U8(0).U32(0).U8(slot);
    return gamepacket::WriteCell(packet, cell).U32(0).U32(0).U32(0);
}

// The change-look request 0xD5: cost 0, the slot, the item position.
CPacketWriter ChangeLookRequest(uint8_t subHeader, uint8_t slot = 0, TItemCellPos cell = kFirstCell) {
    // The request mirrors RecvChangeLookPacket's layout: sub-header, u32 cost, slot, cell.
    CPacketWriter packet(0xD5);
    packet.U8(subHeader).U32(0).U8(slot);
    return gamepacket::WriteCell(packet, cell);
}

}  // namespace

// --- Refine information ---

// A material count above the five entries the packet holds is clamped to them.
bool CPythonNetworkStream::__RecvRefineInformation(CPacketReader& packet, bool hasType) {
    uint8_t type = 0, cell = 0, materialCount = 0;
    uint32_t resultVnum = 0;
    int32_t cost = 0, probability = 0;
    uint32_t materials[kRefineMaterialMax][2] = {};
    // After the header byte come the type (new form only), the cell byte, 4 skipped bytes, the
    // result vnum, the material count, the cost and the probability.
    if (!packet.Skip(1) || (hasType && !packet.ReadU8(type)) || !packet.ReadU8(cell) || !packet.Skip(4) ||
        !packet.ReadU32(resultVnum) || !packet.ReadU8(materialCount) || !packet.ReadI32(cost) ||
        !packet.ReadI32(probability))
        return false;
    // All five pairs are read even when fewer are used, so the reader always ends past the whole
    // table. A short packet fails here, before any window opens.
    for (auto& material : materials)
        if (!packet.ReadU32(material[0]) || !packet.ReadU32(material[1])) return false;
    // A count of 7, for example, is logged and only the first 5 pairs are shown.
    if (materialCount > kRefineMaterialMax) {
        TraceError("CPythonNetworkStream::RecvRefineInformationPacket: %u materials, 5 shown", materialCount);
        materialCount = kRefineMaterialMax;
    }
    // The new form passes its type as a fifth argument; the old form's dialog gets four.
    if (hasType)
        RunGameWindowMethod("OpenRefineDialog",
                            BuildArgs({cell, static_cast<int>(resultVnum), cost, probability, type}));
    else
        RunGameWindowMethod("OpenRefineDialog", BuildArgs({cell, static_cast<int>(resultVnum), cost, probability}));
    // Materials are appended after the dialog opens, one call per pair, with both values passed as
    // ints.
    for (uint8_t i = 0; i < materialCount; ++i)
        RunGameWindowMethod("AppendMaterialToRefineDialog",
                            BuildIntArgs(static_cast<int>(materials[i][0]), static_cast<int>(materials[i][1])));
    return true;
}

bool CPythonNetworkStream::RecvRefineInformationPacket(CPacketReader& packet) {
    return __RecvRefineInformation(packet, false);
}

bool CPythonNetworkStream::RecvRefineInformationPacketNew(CPacketReader& packet) {
    return __RecvRefineInformation(packet, true);
}

// --- Sash and change look ---

bool CPythonNetworkStream::RecvSashPacket(CPacketReader& packet) {
    uint8_t subHeader = 0, flag = 0, slot = 0;
    uint32_t price = 0, a = 0, b = 0, c = 0;
    TItemCellPos cell;
    if (!packet.Skip(1) || !packet.ReadU8(subHeader) || !packet.ReadU8(flag) || !packet.ReadU32(price) ||
        !packet.ReadU8(slot) || !gamepacket::ReadCell(packet, cell) || !packet.ReadU32(a) || !packet.ReadU32(b) ||
        !packet.ReadU32(c))
        return false;
    // Without a sash store, the window calls below still run.
    CPythonSash* sash = CPythonSash::InstancePtr();
    // Any non-zero flag byte selects window 1 and zero selects window 0. Both ActSash and
    // AlertSash receive it.
    const int window = flag != 0 ? 1 : 0;
    // ActSash gets 1 for open, 2 for close, 3 for an added item and 4 for a removal or refine.
    int act = 0;
    switch (subHeader) {
        case SASH_SUBHEADER_OPEN:
        case SASH_SUBHEADER_CLOSE:
            // Open and close both start from a cleared sash.
            if (sash) sash->Clear();
            act = subHeader == SASH_SUBHEADER_OPEN ? 1 : 2;
            break;
        case SASH_SUBHEADER_ADDED:
            if (sash) sash->SetAttachedItem(price, slot, cell);
            // Adding to slot 1 also stores the three trailing values as the result item and alerts
            // the window.
            if (slot == 1) {
                if (sash) sash->SetResultItem(a, b, c);
                RunGameWindowMethod("AlertSash", BuildIntArgs(window));
            }
            act = 3;
            break;
        case SASH_SUBHEADER_REMOVED:
            if (sash) {
                sash->ClearAttachedItem(price, slot);
                // Removing slot 0 clears slot 1 too, while removing slot 1 leaves slot 0 in place.
                if (slot == 0) sash->ClearAttachedItem(price, 1);
            }
            act = 4;
            break;
        case SASH_SUBHEADER_REFINED:
            if (sash) {
                // A refine always clears slot 1, and clears slot 0 only when the third value is
                // non-zero.
                if (c != 0) sash->ClearAttachedItem(price, 0);
                sash->ClearAttachedItem(price, 1);
            }
            act = 4;
            break;
        default:
            TraceError("CPythonNetworkStream::RecvSashPacket: unknown subheader %d\n.", subHeader);
            // An unknown sub-header is logged and accepted without calling ActSash.
            return true;
    }
    RunGameWindowMethod("ActSash", BuildIntArgs(act, window));
    return true;
}

bool CPythonNetworkStream::RecvChangeLookPacket(CPacketReader& packet) {
    uint8_t subHeader = 0, slot = 0;
    uint32_t cost = 0;
    TItemCellPos cell;
    if (!packet.Skip(1) || !packet.ReadU8(subHeader) || !packet.ReadU32(cost) || !packet.ReadU8(slot) ||
        !gamepacket::ReadCell(packet, cell))
        return false;
    CPythonChangeLook* changeLook = CPythonChangeLook::InstancePtr();
    // ActChangeLook gets the same codes as ActSash: 1 open, 2 close, 3 added, 4 removed or
    // refined.
    switch (subHeader) {
        case CHANGE_LOOK_SUBHEADER_OPEN:
            if (changeLook) {
                changeLook->Clear();
                // Clearing comes before storing the cost, so the new cost survives the clear.
                changeLook->SetCost(cost);
            }
            RunGameWindowMethod("ActChangeLook", BuildIntArgs(1));
            return true;
        case CHANGE_LOOK_SUBHEADER_CLOSE:
            if (changeLook) changeLook->Clear();
            RunGameWindowMethod("ActChangeLook", BuildIntArgs(2));
            return true;
        case CHANGE_LOOK_SUBHEADER_ADDED:
            if (changeLook) changeLook->SetAttachedItem(slot, cell);
            RunGameWindowMethod("ActChangeLook", BuildIntArgs(3));
            // For slot 1, the alert follows the added act.
            if (slot == 1) RunGameWindowMethod("AlertChangeLook", BuildEmptyArgs());
            return true;
        case CHANGE_LOOK_SUBHEADER_REMOVED:
            // Removing slot 1 clears only that slot; removing any other slot clears every attached
            // item.
            if (changeLook) slot == 1 ? changeLook->ClearAttachedItem(1) : changeLook->ClearAllAttachedItems();
            RunGameWindowMethod("ActChangeLook", BuildIntArgs(4));
            return true;
        case CHANGE_LOOK_SUBHEADER_REFINED:
            if (changeLook) changeLook->ClearAllAttachedItems();
            RunGameWindowMethod("ActChangeLook", BuildIntArgs(4));
            return true;
        default:
            TraceError("CPythonNetworkStream::RecvChangeLookPacket: unknown subheader %d\n.", subHeader);
            return true;
    }
}

bool CPythonNetworkStream::RecvDragonSoulRefine(CPacketReader& packet) {
    uint8_t subHeader = 0;
    TItemCellPos cell;
    if (!packet.Skip(1) || !packet.ReadU8(subHeader) || !gamepacket::ReadCell(packet, cell)) return false;
    if (subHeader == DS_SUB_HEADER_OPEN)
        RunGameWindowMethod("BINARY_DragonSoulRefineWindow_Open", BuildEmptyArgs());
    else if (subHeader >= DS_SUB_HEADER_REFINE_FAIL && subHeader <= DS_SUB_HEADER_REFINE_FAIL_TOO_MUCH_MATERIAL)
        RunGameWindowMethod("BINARY_DragonSoulRefineWindow_RefineFail",
                            BuildArgs({subHeader, cell.windowType, cell.cell}));
    else if (subHeader == DS_SUB_HEADER_REFINE_SUCCEED)
        RunGameWindowMethod("BINARY_DragonSoulRefineWindow_RefineSucceed", BuildIntArgs(cell.windowType, cell.cell));
    return true;
}

// --- Requests ---

void CPythonNetworkStream::SendRefinePacket(const std::array<uint8_t, kRefineValueCount>& values) {
    CPacketWriter packet(0x60);
    // One byte is written per value in array order, giving kRefineValueCount bytes after the
    // header.
    for (uint8_t value : values) packet.U8(value);
    SendPacket(*this, packet, ESequence::With);
}

bool CPythonNetworkStream::SendSashClosePacket() {
    // When the main instance cannot act, nothing is sent and true is returned, so callers see no
    // failure. Every sash and change-look request below does the same.
    if (!__CanActMainInstance()) return true;
    // Sub-header 0 closes the window, with the slot and cell taking their defaults.
    return SendPacket(*this, SashRequest(0), ESequence::With);
}

bool CPythonNetworkStream::SendSashAddPacket(TItemCellPos cell, uint8_t slot) {
    if (!__CanActMainInstance()) return true;
    return SendPacket(*this, SashRequest(1, slot, cell), ESequence::With);
}

bool CPythonNetworkStream::SendSashRemovePacket(uint8_t slot) {
    if (!__CanActMainInstance()) return true;
    return SendPacket(*this, SashRequest(2, slot), ESequence::With);
}

bool CPythonNetworkStream::SendSashRefinePacket() {
    if (!__CanActMainInstance()) return true;
    return SendPacket(*this, SashRequest(3), ESequence::With);
}

bool CPythonNetworkStream::SendChangeLookClosePacket() {
    if (!__CanActMainInstance()) return true;
    return SendPacket(*this, ChangeLookRequest(1), ESequence::With);
}

bool CPythonNetworkStream::SendChangeLookAddPacket(TItemCellPos cell, uint8_t slot) {
    if (!__CanActMainInstance()) return true;
    return SendPacket(*this, ChangeLookRequest(2, slot, cell), ESequence::With);
}

bool CPythonNetworkStream::SendChangeLookRemovePacket(uint8_t slot) {
    if (!__CanActMainInstance()) return true;
    return SendPacket(*this, ChangeLookRequest(3, slot), ESequence::With);
}

bool CPythonNetworkStream::SendChangeLookRefinePacket() {
    if (!__CanActMainInstance()) return true;
    return SendPacket(*this, ChangeLookRequest(4), ESequence::With);
}

// The server reads this request without a sequence byte.
bool CPythonNetworkStream::SendDragonSoulRefinePacket(uint8_t subHeader, const TItemCellPos* cells, size_t count) {
    CPacketWriter packet(0xCD);
    packet.U8(subHeader);
    // Null cells count as none. Two cells, for example, fill the first two entries and kNoCell
    // fills the rest; cells past the fixed count are dropped.
    count = cells ? std::min(count, kDragonSoulRefineCellCount) : 0;
    // The request always holds kDragonSoulRefineCellCount cells, whatever count was given.
    for (size_t i = 0; i < kDragonSoulRefineCellCount; ++i)
        gamepacket::WriteCell(packet, i < count ? cells[i] : kNoCell);
    return SendPacket(*this, packet, ESequence::Without);
}

bool CPythonNetworkStream::SendDragonSoulRefinePacket(
    uint8_t subHeader, const std::array<TItemCellPos, kDragonSoulRefineCellCount>& cells) {
    // The array overload sends every one of its cells.
    return SendDragonSoulRefinePacket(subHeader, cells.data(), cells.size());
}
