// The game requests of the script module "net": each method reads its arguments and hands them
// to one sender of the game stream. Most share one wrapper that reads the sender's parameters in
// order (integers narrowed to the parameter's width, texts as they are); the item positions come
// in a short form (the inventory cell) and a long one (window, cell), told apart by the number
// of arguments.
#include "client/protocol/PythonNetworkStreamModuleGame.h"

#include <Python.h>

#include <array>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "client/features/PythonGuild.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"
#include "engine/script/AbstractPlayer.h"
#include "engine/script/PythonArguments.h"

namespace {

// Returns the stream singleton's pointer, which can be null. Every method checks it only after its
// arguments are read, so bad arguments are still answered as such when there is no game stream.
CPythonNetworkStream* Stream() { return CPythonNetworkStream::InstancePtr(); }

// Reads into an int and then casts, so a negative script value wraps modulo 2^32: for example, -1
// is sent as 0xFFFFFFFF.
bool ReadArgument(PyObject* args, int index, uint32_t& out) {
    int value = 0;
    if (!TupleGetInt(args, index, value)) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

// Reads as a short and casts, so negative values wrap: -1 becomes 65535. Positions use this
// overload for their cell.
bool ReadArgument(PyObject* args, int index, uint16_t& out) {
    short value = 0;
    if (!TupleGetShort(args, index, value)) return false;
    out = static_cast<uint16_t>(value);
    return true;
}

// Bytes (slots, counts, window types, refine values) are read directly by TupleGetChar, with no
// cast here.
bool ReadArgument(PyObject* args, int index, uint8_t& out) { return TupleGetChar(args, index, out); }

// Texts are passed on as TupleGetString yields them, with no copy or conversion in this file.
bool ReadArgument(PyObject* args, int index, const char*& out) { return TupleGetString(args, index, out); }

// The method over a sender: its parameters read from the arguments by position.
template <auto Sender>
struct SRequest;

// Matches only member senders of CPythonNetworkStream. Each parameter type must have a
// ReadArgument overload that takes it by reference (uint32_t, uint16_t, uint8_t or const char*).
// Any other type fails to compile. The sender's Result is ignored.
template <class Result, class... Parameters, Result (CPythonNetworkStream::*Sender)(Parameters...)>
struct SRequest<Sender> {
    static PyObject* Call(PyObject*, PyObject* args) {
        // Value-initialised, so every parameter starts at zero or null before its read.
        std::tuple<Parameters...> values{};
        // The && fold reads index 0, then 1, and so on, and stops at the first failure. For a
        // (uint32_t, const char*) sender, a bad first argument means the text is never read.
        // Arguments past the parameter count are never looked at.
        const bool isRead = [&]<size_t... I>(std::index_sequence<I...>) {
            return (ReadArgument(args, static_cast<int>(I), std::get<I>(values)) && ...);
        }
        (std::index_sequence_for<Parameters...>{});
        // Nothing is sent on a failed read. The answer is whatever SilentBadArgument returns.
        if (!isRead) return SilentBadArgument();
        // The arguments are already read at this point, so a missing stream only skips the send.
        if (CPythonNetworkStream* stream = Stream())
            std::apply([stream](Parameters... value) { (stream->*Sender)(value...); }, values);
        Py_RETURN_NONE;
    }
};

// Builds one table entry with no doc string. It is constexpr, so each entry is made at compile
// time from the sender's address.
template <auto Sender>
constexpr PyMethodDef Request(const char* name) {
    return {name, SRequest<Sender>::Call, METH_VARARGS, nullptr};
}

// --- Item positions ---

// Which form the argument count gives; false for neither.
bool IsLongForm(PyObject* args, Py_ssize_t shortCount, Py_ssize_t longCount, bool& isLong) {
    // The argument count alone picks the form; the argument types are checked later by the reads.
    const Py_ssize_t count = PyTuple_Size(args);
    // For example, the move request uses shortCount 3 and longCount 5. With 3 arguments isLong is
    // false, with 5 it is true, and with 4 the function returns false and the caller reports a bad
    // argument.
    isLong = count == longCount;
    return count == shortCount || count == longCount;
}

// The position at index (window then cell in the long form), index moved past it.
bool ReadPosition(PyObject* args, bool isLong, int& index, TItemCellPos& position) {
    // Reset first, so the short form keeps the INVENTORY window and only the cell is filled in.
    position = TItemCellPos(INVENTORY, 0xFFFF);
    // Only the long form takes a window byte. So index advances by one for a short position and by
    // two for a long one, and the next read starts right after the position.
    if (isLong && !TupleGetChar(args, index++, position.windowType)) return false;
    // On failure, index has still moved. Every caller stops at the first false, so the moved index
    // is never used.
    return ReadArgument(args, index++, position.cell);
}

// Takes (cell) or (window, cell).
PyObject* netSendItemUsePacket(PyObject*, PyObject* args) {
    bool isLong = false;
    int index = 0;
    TItemCellPos position;
    if (!IsLongForm(args, 1, 2, isLong) || !ReadPosition(args, isLong, index, position)) return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) stream->SendItemUsePacket(position);
    Py_RETURN_NONE;
}

// Takes 2 arguments (source cell, target cell) or 4 (window, cell, window, cell). Both positions
// use the same form, so mixing a short source with a long target is not possible.
PyObject* netSendItemUseToItemPacket(PyObject*, PyObject* args) {
    bool isLong = false;
    int index = 0;
    TItemCellPos source, target;
    if (!IsLongForm(args, 2, 4, isLong) || !ReadPosition(args, isLong, index, source) ||
        !ReadPosition(args, isLong, index, target))
        return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) stream->SendItemUseToItemPacket(source, target);
    Py_RETURN_NONE;
}

// The drop is sent with both money amounts at 0, so only the item leaves.
PyObject* netSendItemDropPacket(PyObject*, PyObject* args) {
    bool isLong = false;
    int index = 0;
    TItemCellPos position;
    if (!IsLongForm(args, 1, 2, isLong) || !ReadPosition(args, isLong, index, position)) return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) stream->SendItemDropPacket(position, 0, 0);
    Py_RETURN_NONE;
}

// Takes 2 arguments (cell, count) or 3 (window, cell, count). The count is read at whatever index
// the position left.
PyObject* netSendItemDropPacketNew(PyObject*, PyObject* args) {
    bool isLong = false;
    int index = 0;
    TItemCellPos position;
    uint8_t count = 0;
    if (!IsLongForm(args, 2, 3, isLong) || !ReadPosition(args, isLong, index, position) ||
        !ReadArgument(args, index, count))
        return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) stream->SendItemDropPacketNew(position, 0, 0, count);
    Py_RETURN_NONE;
}

// Money leaves through the drop senders with window 0, cell 0; isCheque picks the currency.
template <bool isNew, bool isCheque>
PyObject* netSendMoneyDrop(PyObject*, PyObject* args) {
    // Exactly one amount is read from index 0. If it is missing or unreadable, nothing is sent.
    uint32_t amount = 0;
    if (!ReadArgument(args, 0, amount)) return SilentBadArgument();
    CPythonNetworkStream* stream = Stream();
    if (!stream) Py_RETURN_NONE;
    // The position is a placeholder, window RESERVED_WINDOW and cell 0, because no item is
    // dropped.
    const TItemCellPos none(RESERVED_WINDOW, 0);
    // Only one of the two amounts is non-zero. For example, netSendMoneyDrop<false, true> with 500
    // sends money 0 and cheque 500 through SendItemDropPacket.
    const uint32_t money = isCheque ? 0 : amount;
    const uint32_t cheque = isCheque ? amount : 0;
    // isNew is a template argument, so each of the four table entries is fixed to one sender. The
    // new sender gets an item count of 0.
    if (isNew)
        stream->SendItemDropPacketNew(none, money, cheque, 0);
    else
        stream->SendItemDropPacket(none, money, cheque);
    Py_RETURN_NONE;
}

// An inventory cell only.
template <bool (CPythonNetworkStream::*Send)(TItemCellPos)>
PyObject* netSendInventoryCell(PyObject*, PyObject* args) {
    // The window is always INVENTORY; there is no long form here. The sender's bool result is
    // dropped.
    uint16_t cell = 0;
    if (!ReadArgument(args, 0, cell)) return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) (stream->*Send)(TItemCellPos(INVENTORY, cell));
    Py_RETURN_NONE;
}

// Takes 3 arguments (cell, cell, count) or 5 (window, cell, window, cell, count). The count always
// comes last.
PyObject* netSendItemMovePacket(PyObject*, PyObject* args) {
    bool isLong = false;
    int index = 0;
    TItemCellPos source, target;
    uint8_t count = 0;
    if (!IsLongForm(args, 3, 5, isLong) || !ReadPosition(args, isLong, index, source) ||
        !ReadPosition(args, isLong, index, target) || !ReadArgument(args, index, count))
        return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) stream->SendItemMovePacket(source, target, count);
    Py_RETURN_NONE;
}

// Index starts at 1 because the target's VID holds index 0. The call takes 3 arguments (vid, cell,
// count) or 4 (vid, window, cell, count).
PyObject* netSendGiveItemPacket(PyObject*, PyObject* args) {
    bool isLong = false;
    int index = 1;
    uint32_t targetVID = 0;
    TItemCellPos position;
    uint8_t count = 0;
    if (!IsLongForm(args, 3, 4, isLong) || !ReadArgument(args, 0, targetVID) ||
        !ReadPosition(args, isLong, index, position) || !ReadArgument(args, index, count))
        return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) stream->SendGiveItemPacket(targetVID, position, count);
    Py_RETURN_NONE;
}

// --- Trade, safe box, mall and refining ---

// Always the long form: window, cell, then the trade slot.
PyObject* netSendExchangeItemAddPacket(PyObject*, PyObject* args) {
    // The argument count is not checked. Any arguments after the third are ignored, and fewer than
    // three fail at the missing read.
    int index = 0;
    TItemCellPos position;
    uint8_t slot = 0;
    if (!ReadPosition(args, true, index, position) || !ReadArgument(args, index, slot)) return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) stream->SendExchangeItemAddPacket(position, slot);
    Py_RETURN_NONE;
}

// Cell (or window, cell), then the safe box slot.
PyObject* netSendSafeboxCheckinPacket(PyObject*, PyObject* args) {
    // Takes 2 arguments (cell, slot) or 3 (window, cell, slot).
    bool isLong = false;
    int index = 0;
    TItemCellPos position;
    uint8_t slot = 0;
    if (!IsLongForm(args, 2, 3, isLong) || !ReadPosition(args, isLong, index, position) ||
        !ReadArgument(args, index, slot))
        return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) stream->SendSafeboxCheckinPacket(position, slot);
    Py_RETURN_NONE;
}

// The store's slot, then cell (or window, cell): the safe box and the mall.
template <void (CPythonNetworkStream::*Send)(uint8_t, TItemCellPos)>
PyObject* netSendCheckoutPacket(PyObject*, PyObject* args) {
    // The slot comes first, so the position is read from index 1. This means 2 arguments are
    // (slot, cell) and 3 are (slot, window, cell). The same code serves both table entries through
    // the Send template argument.
    bool isLong = false;
    int index = 1;
    uint8_t slot = 0;
    TItemCellPos position;
    if (!IsLongForm(args, 2, 3, isLong) || !ReadArgument(args, 0, slot) || !ReadPosition(args, isLong, index, position))
        return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) (stream->*Send)(slot, position);
    Py_RETURN_NONE;
}

// Exactly kRefineValueCount bytes are read from indexes 0 upward, and the first failure stops
// before anything is sent.
PyObject* netSendRefinePacket(PyObject*, PyObject* args) {
    std::array<uint8_t, CPythonNetworkStream::kRefineValueCount> values{};
    for (size_t i = 0; i < values.size(); ++i)
        if (!ReadArgument(args, static_cast<int>(i), values[i])) return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) stream->SendRefinePacket(values);
    Py_RETURN_NONE;
}

// --- Chat ---

// The type is optional: talk (0) when it is not given.
PyObject* netSendChatPacket(PyObject*, PyObject* args) {
    // The text is required at index 0. Without it, nothing is sent.
    const char* text = nullptr;
    if (!TupleGetString(args, 0, text)) return SilentBadArgument();
    // Stays 0 when only the text is given.
    uint8_t type = 0;
    // A second argument that is present but unreadable fails the whole call; it is not treated as
    // absent.
    if (PyTuple_Size(args) > 1 && !ReadArgument(args, 1, type)) return SilentBadArgument();
    if (CPythonNetworkStream* stream = Stream()) stream->SendChatPacket(text, type);
    Py_RETURN_NONE;
}

// --- Party and guild ---

// Leaving is removing the main character's own party member ID.
PyObject* netSendPartyExitPacket(PyObject*, PyObject*) {
    // Takes no arguments. Every missing piece (stream, player, or a main character without a party
    // PID) ends the call silently with None.
    CPythonNetworkStream* stream = Stream();
    IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
    uint32_t pid = 0;
    // The main character's index is mapped to its party member ID. If there is no mapping, nothing
    // is sent.
    if (stream && player && player->PartyMemberVIDToPID(player->GetMainCharacterIndex(), &pid))
        stream->SendPartyRemovePacket(pid);
    Py_RETURN_NONE;
}

PyObject* netSendGuildRemoveMemberPacket(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return SilentBadArgument();
    // The member is found by name in the client's guild data, not on the server.
    const CPythonGuild* guild = CSingleton<CPythonGuild>::InstancePtr();
    const CPythonGuild::SGuildMemberData* member = nullptr;
    // An unknown name is logged and answered with None, not with a bad-argument answer, because
    // the argument itself was read.
    if (!guild || !guild->GetMemberDataPtrByName(name, &member)) {
        TraceError("netSendGuildRemoveMemberPacket(szKey=%s) - Can't Find Guild Member", name);
        Py_RETURN_NONE;
    }
    // The server is sent the member's pid, not the name the script gave.
    if (CPythonNetworkStream* stream = Stream()) stream->SendGuildRemoveMemberPacket(member->pid);
    Py_RETURN_NONE;
}

using S = CPythonNetworkStream;

// The first string of each entry is the name scripts call under "net". Entries built with Request
// read their arguments in the sender's parameter order, with the widths given by ReadArgument.
const PyMethodDef kGameRequestMethods[] = {
    // Items.
    {"SendItemUsePacket", netSendItemUsePacket, METH_VARARGS, nullptr},
    {"SendItemUseToItemPacket", netSendItemUseToItemPacket, METH_VARARGS, nullptr},
    {"SendItemDropPacket", netSendItemDropPacket, METH_VARARGS, nullptr},
    {"SendElkDropPacket", netSendMoneyDrop<false, false>, METH_VARARGS, nullptr},
    {"SendChequeDropPacket", netSendMoneyDrop<false, true>, METH_VARARGS, nullptr},
    {"SendItemDropPacketNew", netSendItemDropPacketNew, METH_VARARGS, nullptr},
    {"SendGoldDropPacketNew", netSendMoneyDrop<true, false>, METH_VARARGS, nullptr},
    {"SendChequeDropPacketNew", netSendMoneyDrop<true, true>, METH_VARARGS, nullptr},
    {"SendItemDestroyPacket", netSendInventoryCell<&S::SendItemDestroyPacket>, METH_VARARGS, nullptr},
    {"SendItemSellPacket", netSendInventoryCell<&S::SendItemSellPacket>, METH_VARARGS, nullptr},
    {"SendItemMovePacket", netSendItemMovePacket, METH_VARARGS, nullptr},
    Request<&S::SendItemPickUpPacket>("SendItemPickUpPacket"),
    {"SendGiveItemPacket", netSendGiveItemPacket, METH_VARARGS, nullptr},
    Request<&S::SendInventoryExpansionPacket>("Envanter_genislet"),
    Request<&S::SendSelectItemPacket>("SendSelectItemPacket"),

    // Characters, combat and targets.
    Request<&S::SendCharacterPositionPacket>("SendCharacterPositionPacket"),
    Request<&S::SendOnClickPacket>("SendOnClickPacket"),
    Request<&S::SendTargetInfoLoad>("SendTargetInfoLoad"),
    Request<&S::Group_Match>("SendGroupMatch"),
    Request<&S::SendChestDropInfo>("SendChestDropInfo"),
    Request<&S::SendAttendanceGetReward>("SendAttendanceGetReward"),

    // Chat, whisper and messenger.
    {"SendChatPacket", netSendChatPacket, METH_VARARGS, nullptr},
    Request<&S::SendWhisperPacket>("SendWhisperPacket"),
    Request<&S::SendMobileMessagePacket>("SendMobileMessagePacket"),
    Request<&S::SendMessengerAddByVIDPacket>("SendMessengerAddByVIDPacket"),
    Request<&S::SendMessengerAddByNamePacket>("SendMessengerAddByNamePacket"),
    Request<&S::SendMessengerRemovePacket>("SendMessengerRemovePacket"),

    // Trade, NPC shop, safe box, mall and refining. Taking an item back out of a trade, the safe
    // box's money and the refine information read their argument and send nothing.
    Request<&S::SendExchangeStartPacket>("SendExchangeStartPacket"),
    {"SendExchangeItemAddPacket", netSendExchangeItemAddPacket, METH_VARARGS, nullptr},
    Request<&S::SendExchangeItemDelPacket>("SendExchangeItemDelPacket"),
    Request<&S::SendExchangeElkAddPacket>("SendExchangeElkAddPacket"),
    Request<&S::SendExchangeWonAddPacket>("SendExchangeWonAddPacket"),
    Request<&S::SendExchangeAcceptPacket>("SendExchangeAcceptPacket"),
    Request<&S::SendExchangeExitPacket>("SendExchangeExitPacket"),
    Request<&S::SendShopEndPacket>("SendShopEndPacket"),
    Request<&S::SendShopBuyPacket>("SendShopBuyPacket"),
    Request<&S::SendShopSellPacket>("SendShopSellPacket"),
    Request<&S::SendShopSellPacketNew>("SendShopSellPacketNew"),
    {"SendSafeboxCheckinPacket", netSendSafeboxCheckinPacket, METH_VARARGS, nullptr},
    {"SendSafeboxCheckoutPacket", netSendCheckoutPacket<&S::SendSafeboxCheckoutPacket>, METH_VARARGS, nullptr},
    Request<&S::SendSafeboxItemMovePacket>("SendSafeboxItemMovePacket"),
    {"SendSafeboxSaveMoneyPacket", netReadIntOnly, METH_VARARGS, nullptr},
    {"SendSafeboxWithdrawMoneyPacket", netReadIntOnly, METH_VARARGS, nullptr},
    {"SendMallCheckoutPacket", netSendCheckoutPacket<&S::SendMallCheckoutPacket>, METH_VARARGS, nullptr},
    {"SendRequestRefineInfoPacket", netReadIntOnly, METH_VARARGS, nullptr},
    {"SendRefinePacket", netSendRefinePacket, METH_VARARGS, nullptr},

    // Private search and offline shops.
    Request<&S::SendPrivateSearch>("SendPrivateSearch"),
    Request<&S::SendOfflineShopEndPacket>("SendOfflineShopEndPacket"),
    Request<&S::SendOfflineShopBuyPacket>("SendOfflineShopBuyPacket"),
    Request<&S::SendChangeOfflineShopTime>("SendChangeOfflineShopTime"),
    Request<&S::SendChangePriceOfflineShopItem>("SendChangePriceOfflineShopItem"),
    Request<&S::SendAddOfflineShopItem>("SendAddOfflineShopItem"),
    Request<&S::SendRemoveOfflineShopItem>("SendRemoveOfflineShopItem"),
    Request<&S::SendDestroyOfflineShop>("SendDestroyOfflineShop"),
    Request<&S::SendRefreshOfflineShop>("SendRefreshOfflineShop"),
    Request<&S::SendRefreshOfflineShopMoney>("SendRefreshOfflineShopMoney"),
    Request<&S::SendOfflineShopWithdrawMoney>("SendOfflineShopWithdrawMoney"),
    Request<&S::SendOfflineShopWithdrawCheque>("SendOfflineShopWithdrawCheque"),

    // Party and guild.
    Request<&S::SendPartyInvitePacket>("SendPartyInvitePacket"),
    Request<&S::SendPartyInviteAnswerPacket>("SendPartyInviteAnswerPacket"),
    {"SendPartyExitPacket", netSendPartyExitPacket, METH_VARARGS, nullptr},
    Request<&S::SendPartyRemovePacket>("SendPartyRemovePacket"),
    Request<&S::SendPartySetStatePacket>("SendPartySetStatePacket"),
    Request<&S::SendPartyUseSkillPacket>("SendPartyUseSkillPacket"),
    Request<&S::SendPartyParameterPacket>("SendPartyParameterPacket"),
    Request<&S::SendAnswerMakeGuildPacket>("SendAnswerMakeGuildPacket"),
    Request<&S::SendGuildAddMemberPacket>("SendGuildAddMemberPacket"),
    {"SendGuildRemoveMemberPacket", netSendGuildRemoveMemberPacket, METH_VARARGS, nullptr},
    Request<&S::SendGuildChangeGradeNamePacket>("SendGuildChangeGradeNamePacket"),
    Request<&S::SendGuildChangeGradeAuthorityPacket>("SendGuildChangeGradeAuthorityPacket"),
    Request<&S::SendGuildOfferPacket>("SendGuildOfferPacket"),
    Request<&S::SendGuildPostCommentPacket>("SendGuildPostCommentPacket"),
    Request<&S::SendGuildDeleteCommentPacket>("SendGuildDeleteCommentPacket"),
    Request<&S::SendGuildRefreshCommentsPacket>("SendGuildRefreshCommentsPacket"),
    Request<&S::SendGuildChangeMemberGradePacket>("SendGuildChangeMemberGradePacket"),
    Request<&S::SendGuildUseSkillPacket>("SendGuildUseSkillPacket"),
    Request<&S::SendGuildChangeMemberGeneralPacket>("SendGuildChangeMemberGeneralPacket"),
    Request<&S::SendGuildInviteAnswerPacket>("SendGuildInviteAnswerPacket"),
    Request<&S::SendGuildChargeGSPPacket>("SendGuildChargeGSPPacket"),
    Request<&S::SendGuildDepositMoneyPacket>("SendGuildDepositMoneyPacket"),
    Request<&S::SendGuildWithdrawMoneyPacket>("SendGuildWithdrawMoneyPacket"),

    // Quests, mailbox and fish box.
    Request<&S::SendQuestInputStringPacket>("SendQuestInputStringPacket"),
    Request<&S::SendQuestConfirmPacket>("SendQuestConfirmPacket"),
    Request<&S::SendMailBoxClose>("MailBoxClose"),
    Request<&S::SendMailBoxMail>("MailBoxMail"),
    Request<&S::SendMailBoxNameCheck>("MailBoxNameCheck"),
    Request<&S::SendMailBoxAcceptMail>("MailBoxAcceptMail"),
    Request<&S::SendMailBoxDeleteMail>("MailBoxDeleteMail"),
    Request<&S::SendMailBoxAcceptAllMail>("MailBoxAcceptAllMail"),
    Request<&S::SendMailBoxDeleteAllMail>("MailBoxDeleteAllMail"),
    Request<&S::SendMailBoxViewMail>("MailBoxViewMail"),
    Request<&S::SendUseFishBox>("SendUseFishBox"),
    Request<&S::SendAddFishBox>("SendAddFishBox"),
};

}  // namespace

// Declared in the header, so it lives outside the anonymous namespace. It succeeds only when index
// 0 reads as an int, and otherwise returns what SilentBadArgument gives.
PyObject* netReadIntOnly(PyObject*, PyObject* args) {
    int value = 0;
    if (!TupleGetInt(args, 0, value)) return SilentBadArgument();
    Py_RETURN_NONE;
}

// Copies every entry of the table, in table order, onto the end of methods, leaving the entries
// already there in place.
void AppendNetGameRequestMethods(std::vector<PyMethodDef>& methods) {
    methods.insert(methods.end(), std::begin(kGameRequestMethods), std::end(kGameRequestMethods));
}
