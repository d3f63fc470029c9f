// The Game phase's mailbox: the server's notices (the box opened, a mail's contents and item,
// the answers to the requests) and the requests (close, write, check a name, accept, delete,
// view). One sub-header numbering serves both directions; each value belongs to one of them.
#include <string>

#include "client/protocol/PythonNetworkStream.h"

namespace {

// Client-to-server values (CG) are only ever written by the requests. Server-to-client values (GC)
// choose the script call in RecvMailBoxPacket.
enum : uint8_t {
    MAILBOX_GC_OPEN = 0,
    MAILBOX_CG_CLOSE = 1,
    MAILBOX_GC_MAIL = 2,
    MAILBOX_CG_WRITE = 3,
    MAILBOX_CG_CHECK_NAME = 4,
    MAILBOX_GC_NAME_ACCEPTED = 5,
    MAILBOX_GC_SENT = 6,
    MAILBOX_CG_ACCEPT = 7,
    MAILBOX_CG_ACCEPT_ALL = 8,
    MAILBOX_CG_DELETE = 9,
    MAILBOX_CG_DELETE_ALL = 10,
    MAILBOX_GC_ACCEPTED = 11,
    MAILBOX_GC_DELETED = 12,
    MAILBOX_GC_ACCEPTING = 13,
    MAILBOX_GC_DELETING = 14,
    MAILBOX_CG_VIEW = 15,
    MAILBOX_GC_VIEWED = 16,
};

// These widths of the fixed text fields are shared by the received notice and the request layout.
constexpr size_t kMailNameWidth = 12;
constexpr size_t kMailTitleWidth = 25;
constexpr size_t kMailMessageWidth = 100;
constexpr size_t kMailValueCount = 8;  // A to H
// Sockets and attribute pairs come only in received notices; requests carry none.
constexpr int kMailSocketCount = 3;
constexpr int kMailAttributeCount = 7;

}  // namespace

bool CPythonNetworkStream::RecvMailBoxPacket(CPacketReader& packet) {
    uint8_t subHeader = 0;
    uint32_t index = 0;
    std::string name, title, message;
    uint32_t values[kMailValueCount] = {};
    uint32_t sockets[kMailSocketCount] = {};
    uint8_t attributeTypes[kMailAttributeCount] = {};
    int16_t attributeValues[kMailAttributeCount] = {};
    // Every notice carries the full mail record whatever its sub-header. All of it is read before
    // dispatch, so a short packet returns false without calling any script.
    if (!packet.Skip(1) || !packet.ReadU8(subHeader) || !packet.ReadU32(index) ||
        !packet.ReadText(kMailNameWidth, name) || !packet.ReadText(kMailTitleWidth, title) ||
        !packet.ReadText(kMailMessageWidth, message))
        return false;
    for (uint32_t& value : values)
        if (!packet.ReadU32(value)) return false;
    for (uint32_t& socket : sockets)
        if (!packet.ReadU32(socket)) return false;
    // Each attribute is a type byte followed by a signed 16-bit value, read as interleaved pairs
    // rather than as two arrays.
    for (int i = 0; i < kMailAttributeCount; ++i)
        if (!packet.ReadU8(attributeTypes[i]) || !packet.ReadI16(attributeValues[i])) return false;

    // The index names the mail in the mail, accept, delete and view notices; the other notices
    // ignore it.
    const int mail = static_cast<int>(index);
    switch (subHeader) {
        case MAILBOX_GC_OPEN:
            RunGameWindowMethod("BINARY_MAILBOX_OPEN", BuildEmptyArgs());
            break;
        case MAILBOX_GC_MAIL: {
            // value maps a letter to values[letter - 'A']; for example, 'C' gives values[2].
            auto value = [&values](char letter) { return static_cast<int>(values[letter - 'A']); };
            // The scripts take G before F.
            RunGameWindowMethod("BINARY_MAILBOX_RECEIVE_INFO",
                                BuildArgs({mail, name.c_str(), title.c_str(), message.c_str(), value('A'), value('B'),
                                           value('C'), value('D'), value('E'), value('G'), value('F'), value('H')}));
            if (values[0] == 0) break;  // no item
            // Each socket and then each attribute gets its own call tagged with the mail index and
            // slot number, so a mail with an item makes 3 + 7 = 10 more calls.
            for (int i = 0; i < kMailSocketCount; ++i)
                RunGameWindowMethod("BINARY_MAILBOX_RECEIVE_ITEM_SOCKET",
                                    BuildArgs({mail, i, static_cast<int>(sockets[i])}));
            for (int i = 0; i < kMailAttributeCount; ++i)
                RunGameWindowMethod(
                    "BINARY_MAILBOX_RECEIVE_ITEM_ATTR",
                    BuildArgs({mail, i, static_cast<int>(attributeTypes[i]), static_cast<int>(attributeValues[i])}));
            break;
        }
        case MAILBOX_GC_NAME_ACCEPTED:
            RunGameWindowMethod("BINARY_MAILBOX_CHECK_NAME_SUCCESSFUL", BuildEmptyArgs());
            break;
        case MAILBOX_GC_SENT:
            RunGameWindowMethod("BINARY_MAILBOX_SEND_MAIL_SUCCESSFUL", BuildEmptyArgs());
            break;
        case MAILBOX_GC_ACCEPTED:
            RunGameWindowMethod("BINARY_MAILBOX_ACCEPT_SUCCESSFUL", BuildIntArgs(mail));
            break;
        case MAILBOX_GC_DELETED:
            RunGameWindowMethod("BINARY_MAILBOX_DELETE_SUCCESSFUL", BuildIntArgs(mail));
            break;
        case MAILBOX_GC_ACCEPTING:
            RunGameWindowMethod("BINARY_MAILBOX_SEND_LOADING_ACCEPT", BuildEmptyArgs());
            break;
        case MAILBOX_GC_DELETING:
            RunGameWindowMethod("BINARY_MAILBOX_SEND_LOADING_DELETE", BuildEmptyArgs());
            break;
        case MAILBOX_GC_VIEWED:
            RunGameWindowMethod("BINARY_MAILBOX_CHECK_VIEW_SUCCESSFULL", BuildIntArgs(mail));
            break;
        default:  // the requests' own sub-headers, and unknown ones
            break;
    }
    return true;
}

// Every request is the same 155 bytes; the fields a sub-header does not use stay zero.
bool CPythonNetworkStream::__SendMailBoxRequest(const SMailBoxRequest& request, const char* error) {
    // As with the other requests, a refused request returns true; only a failed send returns
    // false.
    if (!__CanActMainInstance()) return true;
    CPacketWriter packet(0xD0);
    packet.U8(request.subHeader).U32(request.index);
    // A null pointer is written as an empty string, so callers may leave any text field out.
    packet.FullText(request.name ? request.name : "", kMailNameWidth);
    packet.Text(request.title ? request.title : "", kMailTitleWidth);
    packet.FullText(request.message ? request.message : "", kMailMessageWidth);
    // Every entry of values is written, used or not, which keeps the request length fixed.
    for (uint32_t value : request.values) packet.U32(value);
    return __SendOrLog(packet, error);
}

bool CPythonNetworkStream::SendMailBoxClose() {
    // Members left out of the braces are value-initialised or take their default initialisers.
    return __SendMailBoxRequest({MAILBOX_CG_CLOSE}, "SendMailBoxClose Error");
}

bool CPythonNetworkStream::SendMailBoxMail(const char* name, const char* title, const char* message, uint32_t value1,
                                           uint32_t value2, uint32_t value3) {
    // value1 to value3 fill the first three entries of values; the rest keep their defaults.
    return __SendMailBoxRequest({MAILBOX_CG_WRITE, 0, name, title, message, {value1, value2, value3}},
                                "SendMailBoxMail Error");
}

bool CPythonNetworkStream::SendMailBoxNameCheck(const char* name) {
    return __SendMailBoxRequest({MAILBOX_CG_CHECK_NAME, 0, name}, "SendMailBoxNameCheck Error");
}

bool CPythonNetworkStream::SendMailBoxAcceptMail(uint32_t index) {
    return __SendMailBoxRequest({MAILBOX_CG_ACCEPT, index}, "SendMailBoxAcceptMail Error");
}

bool CPythonNetworkStream::SendMailBoxAcceptAllMail() {
    return __SendMailBoxRequest({MAILBOX_CG_ACCEPT_ALL}, "SendMailBoxAcceptAllMail Error");
}

bool CPythonNetworkStream::SendMailBoxDeleteMail(uint32_t index) {
    return __SendMailBoxRequest({MAILBOX_CG_DELETE, index}, "SendMailBoxDeleteMail Error");
}

bool CPythonNetworkStream::SendMailBoxDeleteAllMail() {
    return __SendMailBoxRequest({MAILBOX_CG_DELETE_ALL}, "SendMailBoxDeleteAllMail Error");
}

bool CPythonNetworkStream::SendMailBoxViewMail(uint32_t index) {
    return __SendMailBoxRequest({MAILBOX_CG_VIEW, index}, "SendMailBoxViewMail Error");
}
