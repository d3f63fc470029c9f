// The mailbox notices as game window calls (the tuple's G before F, the item's sockets and
// attributes only with an item, the requests' sub-headers ignored) and the mailbox requests
// as bytes, guarded by the main character.
#include <gtest/gtest.h>

#include <string>

#include "client/protocol/tests/GameTestWorld.h"

namespace {

using namespace protocoltest;

// 0xD4: values A to H are 1 to 8 plus base; item sockets 100 + i, attributes (i, -i).
PacketBytes MailNotice(uint8_t subHeader, uint32_t index, uint32_t valueA, uint32_t base = 0) {
    Bytes bytes(0xD4);
    bytes.U8(subHeader).U32(index).Text("Sender", 12).Text(std::string(25, 't'), 25).Text("Hello", 100);
    bytes.U32(valueA);
    for (uint32_t value = 2; value <= 8; ++value) bytes.U32(base + value);
    for (uint32_t i = 0; i < 3; ++i) bytes.U32(100 + i);
    for (int i = 0; i < 7; ++i) bytes.U8(i).U16(static_cast<uint16_t>(-i));
    return bytes;
}

class MailboxPacketTest : public GameWorldTest {};

TEST_F(MailboxPacketTest, AMailWithoutAndWithItem) {
    const std::string info =
        "('GAME', 'BINARY_MAILBOX_RECEIVE_INFO', 4, 'Sender', '" + std::string(25, 't') + "', 'Hello', ";
    EXPECT_EQ(Frame({MailNotice(2, 4, 0)}), "[" + info + "0, 2, 3, 4, 5, 7, 6, 8)]");
    std::string withItem = "[" + info + "9, 12, 13, 14, 15, 17, 16, 18)";
    for (int i = 0; i < 3; ++i)
        withItem += ", ('GAME', 'BINARY_MAILBOX_RECEIVE_ITEM_SOCKET', 4, " + std::to_string(i) + ", " +
                    std::to_string(100 + i) + ")";
    for (int i = 0; i < 7; ++i)
        withItem += ", ('GAME', 'BINARY_MAILBOX_RECEIVE_ITEM_ATTR', 4, " + std::to_string(i) + ", " +
                    std::to_string(i) + ", " + std::to_string(-i) + ")";
    EXPECT_EQ(Frame({MailNotice(2, 4, 9, 10)}), withItem + "]");
}

TEST_F(MailboxPacketTest, NoticesBySubHeader) {
    const struct {
        uint8_t subHeader;
        const char* calls;
    } cases[] = {
        {0, "[('GAME', 'BINARY_MAILBOX_OPEN')]"},
        {5, "[('GAME', 'BINARY_MAILBOX_CHECK_NAME_SUCCESSFUL')]"},
        {6, "[('GAME', 'BINARY_MAILBOX_SEND_MAIL_SUCCESSFUL')]"},
        {11, "[('GAME', 'BINARY_MAILBOX_ACCEPT_SUCCESSFUL', 3)]"},
        {12, "[('GAME', 'BINARY_MAILBOX_DELETE_SUCCESSFUL', 3)]"},
        {13, "[('GAME', 'BINARY_MAILBOX_SEND_LOADING_ACCEPT')]"},
        {14, "[('GAME', 'BINARY_MAILBOX_SEND_LOADING_DELETE')]"},
        {16, "[('GAME', 'BINARY_MAILBOX_CHECK_VIEW_SUCCESSFULL', 3)]"},
        // The requests' own sub-headers, and one beyond the numbering.
        {1, "[]"},
        {3, "[]"},
        {4, "[]"},
        {7, "[]"},
        {8, "[]"},
        {9, "[]"},
        {10, "[]"},
        {15, "[]"},
        {17, "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.subHeader));
        EXPECT_EQ(Frame({MailNotice(c.subHeader, 3, 1)}), c.calls);
    }
}

class MailboxSenderTest : public GameSenderWorldTest {};

// A request of 155 bytes: sub-header, index, then the texts and values given.
PacketBytes MailRequest(uint8_t subHeader, uint32_t index, const std::string& name = "", const std::string& title = "",
                        const std::string& message = "", std::array<uint32_t, 3> values = {}) {
    Bytes bytes(0xD0);
    bytes.U8(subHeader).U32(index).Text(name, 12).Text(title, 25).Text(message, 100);
    for (uint32_t value : values) bytes.U32(value);
    return bytes;
}

TEST_F(MailboxSenderTest, RequestsAreWholeAndZeroWhereUnused) {
    // Nothing leaves while no main character can act.
    EXPECT_EQ(Sent([&] { EXPECT_TRUE(m_stream.SendMailBoxClose()); }), PacketBytes{});
    AddMain();
    const std::string name12(20, 'n'), title(30, 't'), message(120, 'm');
    ExpectRequests({
        {"close", [&] { EXPECT_TRUE(m_stream.SendMailBoxClose()); }, MailRequest(1, 0)},
        {"write",
         [&] {
             EXPECT_TRUE(m_stream.SendMailBoxMail(name12.c_str(), title.c_str(), message.c_str(), 1, 0xFFFFFFFF, 3));
         },
         // The name and message fill their fields without a terminator; the title keeps 24.
         MailRequest(3, 0, std::string(12, 'n'), std::string(24, 't'), std::string(100, 'm'), {1, 0xFFFFFFFF, 3})},
        {"check", [&] { EXPECT_TRUE(m_stream.SendMailBoxNameCheck("Bob")); }, MailRequest(4, 0, "Bob")},
        {"accept", [&] { EXPECT_TRUE(m_stream.SendMailBoxAcceptMail(7)); }, MailRequest(7, 7)},
        {"accept all", [&] { EXPECT_TRUE(m_stream.SendMailBoxAcceptAllMail()); }, MailRequest(8, 0)},
        {"delete", [&] { EXPECT_TRUE(m_stream.SendMailBoxDeleteMail(8)); }, MailRequest(9, 8)},
        {"delete all", [&] { EXPECT_TRUE(m_stream.SendMailBoxDeleteAllMail()); }, MailRequest(10, 0)},
        {"view", [&] { EXPECT_TRUE(m_stream.SendMailBoxViewMail(9)); }, MailRequest(15, 9)},
    });
    EXPECT_EQ(MailRequest(1, 0).size(), 155u);
}

}  // namespace
