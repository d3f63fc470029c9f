// Fixed-width texts read from a packet copy, client packets built field by field, and a packet
// queued whole (with its sequence byte) or not at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/protocol/PacketView.h"
#include "engine/base/NetworkStream.h"

namespace {

TEST(PacketViewTest, TextFieldsStopAtTheirFirstZeroOrTheirWidth) {
    const uint8_t bytes[] = {'a', 'b', 0, 'x', 'c', 'd', 'e', 'f', 'g'};
    CPacketReader reader(bytes, sizeof bytes);
    std::string text;
    ASSERT_TRUE(reader.ReadText(4, text));
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(reader.Position(), 4u);  // the whole field is consumed
    char small[3];
    ASSERT_TRUE(reader.ReadText(4, small));  // an unterminated field into a smaller buffer
    EXPECT_STREQ(small, "cd");
    EXPECT_FALSE(reader.ReadText(2, text));  // one byte left
    EXPECT_EQ(reader.Remaining(), 1u);
}

TEST(PacketViewTest, WriterPacksFieldsLittleEndianAndPadsTexts) {
    CPacketWriter packet(0x6A);
    packet.U8(1).U16(0x0302).U32(0x07060504).I32(-1).Text("abcdef", 4).Text("", 2);
    const std::vector<uint8_t> expected = {0x6A, 1, 2, 3, 4, 5, 6, 7, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(packet.Data(), packet.Data() + packet.Size()), expected);
}

TEST(PacketViewTest, ALongPacketKeepsEveryByteWhereverItIsHeld) {
    // Short packets stay inside the writer; these cross into the heap in a text, after a
    // reserve, and after a reserve made once the bytes had already spilled.
    std::vector<uint8_t> expected = {0x01, 0x44, 0x33, 0x22, 0x11};
    for (int i = 0; i < 60; ++i) expected.push_back(i < 30 ? 'a' : 0);
    expected.push_back(7);
    for (size_t reserve : {size_t{0}, size_t{8}, size_t{200}}) {
        SCOPED_TRACE(reserve);
        CPacketWriter packet(0x01);
        packet.Reserve(reserve).U32(0x11223344).Text(std::string(30, 'a'), 60);
        packet.Reserve(reserve * 2).U8(7);
        EXPECT_EQ(std::vector<uint8_t>(packet.Data(), packet.Data() + packet.Size()), expected);
    }
}

TEST(PacketViewTest, APacketAndItsSequenceByteAreQueuedTogetherOrNotAtAll) {
    struct SCase {
        size_t bufferSize;
        bool sequenceOn;
        ESequence sequence;
        int queued;  // bytes in the send buffer afterwards
    };
    // The stream keeps one byte of its buffer free.
    const SCase cases[] = {
        {6, false, ESequence::With, 5}, {5, false, ESequence::With, 0},   {7, true, ESequence::With, 6},
        {6, true, ESequence::With, 0},  {6, true, ESequence::Without, 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.bufferSize);
        CNetworkStream stream;
        stream.SetSendBufferSize(c.bufferSize);
        stream.EnableSequence(c.sequenceOn);
        CPacketWriter packet(0xFC);
        packet.U32(1);
        EXPECT_EQ(SendPacket(stream, packet, c.sequence), c.queued > 0);
        EXPECT_EQ(stream.GetSendPendingSize(), c.queued);
    }
}

}  // namespace
