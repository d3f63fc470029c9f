/*
 * Builds the server packets of the Game phase as byte vectors, one function for each packet kind.
 * Each starts with its header byte and adds fields in wire order through GameServerCore's append
 * helpers. Chat and Whisper have a text of any length, so they pass through WithSize. ActorAppend
 * returns two packets back to back.
 */
#include "tools/sample-server/SamplePackets.h"

#include <cstring>

namespace sampleserver {
namespace {

using testsupport::GameServerCore;

// Short local names for the shared helpers, so the builders read field by field.
void Append16(PacketBytes& bytes, uint16_t value) { GameServerCore::Append16(bytes, value); }
void Append32(PacketBytes& bytes, uint32_t value) { GameServerCore::Append32(bytes, value); }

}  // namespace

PacketBytes ActorAppend(const SampleActor& actor) {
    PacketBytes bytes{0x01};
    Append32(bytes, actor.vid);
    Append32(bytes, actor.level);
    Append32(bytes, 0);  // extra value D
    // The rotation is kept in steps of 5 degrees, so 72 becomes 360.0f. memcpy copies the float's
    // bit pattern into the uint32_t that Append32 writes.
    const float rotation = actor.rotation * 5.0f;
    uint32_t rotationBits = 0;
    std::memcpy(&rotationBits, &rotation, sizeof rotationBits);
    Append32(bytes, rotationBits);
    // Signed coordinates go out as their two's-complement bits, for example -1 becomes 0xFFFFFFFF.
    Append32(bytes, static_cast<uint32_t>(actor.x));
    Append32(bytes, static_cast<uint32_t>(actor.y));
    Append32(bytes, 0);  // z
    bytes.push_back(actor.type);
    Append16(bytes, actor.race);
    bytes.push_back(100);  // move speed
    bytes.push_back(100);  // attack speed
    bytes.push_back(0);    // state flags
    Append32(bytes, 0);    // affect flags
    Append32(bytes, 0);

    // The second packet starts here in the same buffer, so the caller sends both at once, in this
    // order.
    bytes.push_back(0x88);
    Append32(bytes, actor.vid);
    GameServerCore::AppendText(bytes, actor.name, 25);
    Append16(bytes, actor.body);
    Append16(bytes, actor.weapon);
    bytes.insert(bytes.end(), 8, 0);  // unread, hair, sash, weapon's second value
    bytes.push_back(actor.empire);
    Append32(bytes, 0);  // guild
    Append32(bytes, actor.level);
    bytes.insert(bytes.end(), 4, 0);  // alignment, prestige
    bytes.push_back(0);               // PK mode
    Append32(bytes, 0);               // mount
    bytes.push_back(0);               // extra value B
    Append32(bytes, 0);               // extra value A
    return bytes;
}

PacketBytes ActorRemove(uint32_t vid) {
    PacketBytes bytes{0x02};
    Append32(bytes, vid);
    return bytes;
}

PacketBytes ActorMove(const SampleMove& move) {
    PacketBytes bytes{0x03, move.function, move.argument, move.rotation};
    Append32(bytes, move.vid);
    Append32(bytes, static_cast<uint32_t>(move.x));
    Append32(bytes, static_cast<uint32_t>(move.y));
    Append32(bytes, move.time);
    Append32(bytes, move.duration);
    return bytes;
}

PacketBytes Chat(uint8_t type, uint32_t vid, uint8_t empire, const std::string& text) {
    // The two zero bytes after the header precede the chat type. Unlike the fixed-size packets,
    // this one is returned through WithSize.
    PacketBytes bytes{0x04, 0, 0, type};
    Append32(bytes, vid);
    bytes.push_back(empire);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return GameServerCore::WithSize(bytes);
}

PacketBytes Whisper(uint8_t type, const std::string& sender, const std::string& text) {
    // Same layout as Chat up to the type, then the sender's name in a 25-byte text field instead
    // of a speaker and empire.
    PacketBytes bytes{0x22, 0, 0, type};
    GameServerCore::AppendText(bytes, sender, 25);
    bytes.insert(bytes.end(), text.begin(), text.end());
    return GameServerCore::WithSize(bytes);
}

PacketBytes ServerTime(uint32_t time) {
    PacketBytes bytes{0x6A};
    Append32(bytes, time);
    return bytes;
}

PacketBytes Channel(uint8_t channel) { return {0x79, channel}; }

PacketBytes InventoryItem(uint16_t cell, uint32_t vnum) {
    // Fixed size: 1 header + 1 window + 2 cell + 4 vnum + 1 count + 8 + 12 + 21 zero bytes = 50
    // bytes.
    PacketBytes bytes{0x14, 1};  // the inventory window
    Append16(bytes, cell);
    Append32(bytes, vnum);
    bytes.push_back(1);                // count
    bytes.insert(bytes.end(), 8, 0);   // bind, transmutation
    bytes.insert(bytes.end(), 12, 0);  // sockets
    bytes.insert(bytes.end(), 21, 0);  // attributes
    return bytes;
}

PacketBytes QuickSlotItem(uint8_t slot, uint8_t cell) {
    constexpr uint8_t kSlotTypeInventory = 1;
    // Four bytes: header, quick slot, slot type, inventory cell. Only cells up to 255 fit.
    return {0x1C, slot, kSlotTypeInventory, cell};
}

}  // namespace sampleserver
