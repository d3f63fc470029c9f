#pragma once
// The Game phase's server packets the sample server sends, built field by field.
#include <cstdint>
#include <string>

#include "tests/support/FakeGameServer.h"

namespace sampleserver {

using testsupport::PacketBytes;

// Instance types of the character add.
constexpr uint8_t kTypeNpc = 1;
constexpr uint8_t kTypePlayer = 6;

// Chat and whisper types.
constexpr uint8_t kChatTalking = 0;
constexpr uint8_t kChatInfo = 1;
constexpr uint8_t kChatCommand = 5;
constexpr uint8_t kChatShout = 6;
constexpr uint8_t kWhisperChat = 0;
constexpr uint8_t kWhisperNoTarget = 1;  // any type the client does not name is an error

struct SampleActor {
    uint32_t vid = 0;
    uint8_t type = kTypePlayer;
    uint16_t race = 0;
    std::string name;
    uint8_t empire = 0;
    uint32_t level = 1;
    int32_t x = 0, y = 0;
    uint8_t rotation = 0;  // degrees / 5
    // The parts others see: the vnums of what it wears on its body and in its hand.
    uint16_t body = 0;
    uint16_t weapon = 0;
};

struct SampleMove {
    uint8_t function = 0;
    uint8_t argument = 0;
    uint8_t rotation = 0;  // degrees / 5
    uint32_t vid = 0;
    int32_t x = 0, y = 0;
    uint32_t time = 0;
    uint32_t duration = 0;
};

// 0x01 character add, followed by 0x88 with its name and empire.
PacketBytes ActorAppend(const SampleActor& actor);
PacketBytes ActorRemove(uint32_t vid);          // 0x02
PacketBytes ActorMove(const SampleMove& move);  // 0x03
// 0x04 from a speaker (0 for the system); the text goes without its terminating zero.
PacketBytes Chat(uint8_t type, uint32_t vid, uint8_t empire, const std::string& text);
// 0x22 from a named sender.
PacketBytes Whisper(uint8_t type, const std::string& sender, const std::string& text);
PacketBytes ServerTime(uint32_t time);  // 0x6A
PacketBytes Channel(uint8_t channel);   // 0x79
// 0x14: one item in a cell of the inventory window (whose cells 180 to 211 are the
// equipment's), count 1, no sockets or attributes.
PacketBytes InventoryItem(uint16_t cell, uint32_t vnum);
// 0x1C: a quick slot holds the item in an inventory cell.
PacketBytes QuickSlotItem(uint8_t slot, uint8_t cell);

}  // namespace sampleserver
