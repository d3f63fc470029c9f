// Seeds of the protocol's fuzz targets (the layout each target reads is at the top of its file).
// Server packets are made with the fake game server's builders.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/FakeAuthServer.h"
#include "tests/support/FakeGameServer.h"
#include "tests/support/FakeMarkServer.h"
#include "tests/support/SeedCorpora.h"

namespace {

using namespace std::string_view_literals;
using testsupport::AuthServerDriver;
using testsupport::GameServerCore;
using testsupport::MarkBlockRecord;
using testsupport::MarkServerDriver;
using testsupport::SeedBytes;
using testsupport::StatusEndpoint;

// The dispatch targets' input: the selector, then each packet as one chunk (a packet longer
// than a chunk can be goes in chunks of 255 bytes).
SeedBytes Dispatch(uint8_t selector, const std::vector<SeedBytes>& chunks) {
    // The selector is the single first byte; every piece of a chunk then follows its own length
    // byte. A 600-byte chunk becomes 255, 255 and 90 bytes, each behind its length.
    SeedBytes bytes{selector};
    for (const SeedBytes& chunk : chunks) {
        size_t at = 0;
        // do-while so that an empty chunk still writes one zero length byte instead of nothing.
        do {
            // at only grows by count, which is at most what is left of the chunk, so chunk.size()
            // - at never wraps.
            const size_t count = std::min<size_t>(255, chunk.size() - at);
            bytes.push_back(static_cast<uint8_t>(count));
            bytes.insert(bytes.end(), chunk.begin() + static_cast<std::ptrdiff_t>(at),
                         chunk.begin() + static_cast<std::ptrdiff_t>(at + count));
            at += count;
        } while (at < chunk.size());
    }
    return bytes;
}

// The Game target's input: the selector, then the bytes in chunks of at most 255. No chunk is 65
// bytes long: the target reads every 0x41 byte, its length too, as 0x40, which would shift every
// later packet by one byte.
SeedBytes Game(uint8_t selector, const std::vector<SeedBytes>& packets) {
    SeedBytes bytes{selector};
    for (const SeedBytes& packet : packets) {
        // The "at == 0" test lets an empty packet run once: count 0, a zero length byte, then the
        // break at 55. Without that break, at += 0 would leave at at 0 and loop forever.
        for (size_t at = 0, count = 0; at < packet.size() || at == 0; at += count) {
            count = packet.size() - at < 255 ? packet.size() - at : 255;
            // Example: a 65-byte packet gives count 65, lowered to 64, so its chunks are 64 and
            // then 1. A 320-byte packet gives 255, then 65 lowered to 64, then 1.
            if (count == 0x41) count = 0x40;
            bytes.push_back(static_cast<uint8_t>(count));
            bytes.insert(bytes.end(), packet.begin() + static_cast<long>(at),
                         packet.begin() + static_cast<long>(at + count));
            if (count == 0) break;
        }
    }
    return bytes;
}

// A packet of the header: its table size in zeros, a variable one stating its own size.
SeedBytes Zeroed(uint8_t header, uint16_t size, bool isVariable) {
    // size must be at least 1, and at least 3 when variable, because bytes 0, 1 and 2 are written
    // without a check.
    SeedBytes bytes(size, 0);
    bytes[0] = header;
    if (isVariable) {
        // The size goes in little-endian order, so a 1021-byte packet would state FD 03.
        bytes[1] = static_cast<uint8_t>(size);
        bytes[2] = static_cast<uint8_t>(size >> 8);
    }
    return bytes;
}

// Appends value lowest byte first, so 300 adds 2C 01 00 00. bytes is taken by value and returned,
// so calls nest and the innermost value is appended first.
SeedBytes Le32(SeedBytes bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return bytes;
}

// First a zero-filled seed of each listed header alone, then multi-packet scenarios, all in the
// "GamePhase" corpus.
void WriteGameSeeds(testsupport::SeedCorpora& seeds) {
    // Every header with a Game handler (0x41 is kept out by the target).
    struct SHeader {
        uint8_t header;
        // The whole packet's length, header byte included; for a variable packet it is also
        // written into bytes 1 and 2.
        uint16_t size;
        bool isVariable;
    };
    // Sizes above 255 reach the target in several chunks, for example 1021 as four of 255 and one
    // of 1, and 423 as 255 and 168. The 65-byte 0x88 arrives as 64 and 1 because of Game's 0x41
    // rule.
    constexpr SHeader kHeaders[] = {
        {0x01, 43, false},
        {0x02, 5, false},
        {0x03, 24, false},
        {0x05, 3, true},
        {0x0D, 5, false},
        {0x0E, 5, false},
        {0x10, 1021, false},
        {0x11, 17, false},
        {0x12, 7, false},
        {0x13, 50, false},
        {0x14, 50, false},
        {0x15, 59, false},
        {0x16, 16, false},
        {0x19, 46, false},
        {0x1A, 37, false},
        {0x1B, 5, false},
        {0x1C, 4, false},
        {0x1D, 2, false},
        {0x1E, 3, false},
        {0x1F, 30, false},
        {0x24, 11, false},
        {0x2B, 6, false},
        {0x2C, 1, false},
        {0x3D, 18, false},
        {0x3E, 9, false},
        {0x6E, 4, true},
        {0x6F, 6, false},
        {0x75, 46, false},
        {0x78, 91, false},
        {0x88, 65, false},
        {0x98, 7, true},
        {0x99, 7, true},
        {0xE0, 9, false},
        {0xFA, 4, false},
        {0xFB, 261, false},
        {0xFC, 1, false},
        {0xFD, 2, false},
        {0xFF, 13, false},
        // Fighting, chat, messenger, guild and party.
        {0x04, 9, true},
        {0x22, 29, true},
        {0x28, 3, true},
        {0x29, 10, false},
        {0x3A, 14, false},
        {0x3F, 14, false},
        {0x45, 17, false},
        {0x46, 10, false},
        {0x47, 17, false},
        {0x48, 256, false},
        {0x4A, 4, true},
        {0x4B, 4, true},
        {0x4C, 1531, false},
        {0x4D, 5, false},
        {0x4E, 30, false},
        {0x4F, 21, false},
        {0x50, 5, false},
        {0x52, 1, false},
        {0x53, 2, false},
        {0x5B, 9, false},
        {0x5C, 9, false},
        {0x70, 2, false},
        {0x72, 6, false},
        {0x7E, 22, false},
        {0x7F, 6, false},
        {0x86, 10, false},
        {0x87, 10, false},
        {0x93, 13, false},
        {0xD0, 133, false},
        {0xDB, 7, true},
        {0xF6, 3, true},
        // Quests, the world around the player, mailbox, fishing and mini games.
        {0x2D, 6, true},
        {0x2E, 74, false},
        {0x51, 6, true},
        {0x59, 7, false},
        {0x60, 9, false},
        {0x61, 9, false},
        {0x62, 9, false},
        {0x63, 423, false},
        {0x6A, 5, false},
        {0x73, 5, true},
        {0x79, 2, false},
        {0x7B, 14, false},
        {0x7C, 5, false},
        {0x7D, 43, false},
        {0x82, 3, true},
        {0x83, 27, false},
        {0x84, 2, false},
        {0xD4, 208, false},
        {0xDF, 10, false},
        {0xE1, 3, false},
        {0xE2, 7, true},
    };
    for (const SHeader& h : kHeaders) {
        char name[16];
        // "header_" plus two lower-case hex digits, for example "header_4c"; the 16-byte buffer
        // holds those nine characters and the terminating zero.
        std::snprintf(name, sizeof name, "header_%02x", h.header);
        seeds.Add("GamePhase", name, Game(0, {Zeroed(h.header, h.size, h.isVariable)}));
    }
    // A monster and the main character (0x01 with 0x88) near each other, a move, a sync with a
    // tail, an update, a stun and a delete.
    SeedBytes monster = Zeroed(0x01, 43, false);
    // Byte 1 holds 100 for the monster and 1 for the main character; the later move, sync, stun
    // and delete packets repeat these same values.
    monster[1] = 100;
    monster[30] = 101;  // the scene's race
    SeedBytes main = Zeroed(0x01, 43, false);
    main[1] = 1;
    main[29] = 6;
    main[30] = 101;
    // Byte 1 set to 1 pairs this 0x88 packet with the main character's 0x01 packet.
    SeedBytes info = Zeroed(0x88, 65, false);
    info[1] = 1;
    info[5] = 'H';
    SeedBytes move = Zeroed(0x03, 24, false);
    // Byte 4 repeats the monster's 100, and bytes 20 and 21 read little-endian give 0x03E8, which
    // is 1000.
    move[4] = 100;
    move[8] = 0x10;
    move[20] = 0xE8;
    move[21] = 3;
    // Built innermost first: the 3-byte head {0x05, 20, 0}, then 100, 500 and 600 as four bytes
    // each; the tail byte at 201 makes 16 bytes in all.
    SeedBytes sync = Le32(Le32(Le32(SeedBytes{0x05, 20, 0}, 100), 500), 600);
    sync.push_back(7);
    SeedBytes update = Zeroed(0x13, 50, false);
    update[1] = 1;
    // The two 0x0D packets and the 0x02 packet are five bytes each, the sizes those headers have
    // in the table. The first 0x0D and the 0x02 carry 100, the second 0x0D carries 1.
    seeds.Add(
        "GamePhase", "scene",
        Game(
            0x05,
            {main, info, monster, move, sync, update, {0x0D, 100, 0, 0, 0}, {0x0D, 1, 0, 0, 0}, {0x02, 100, 0, 0, 0}}));
    // 4 head bytes and two 4-byte values make the 12 bytes the head states. The second packet is
    // the 4-byte head alone, and the third states and has 9 bytes.
    SeedBytes compass = Le32(Le32(SeedBytes{0x6E, 12, 0, 1}, 300), 400);
    seeds.Add("GamePhase", "compass_and_short_compass",
              Game(0x02, {compass, {0x6E, 4, 0, 1}, {0x6E, 9, 0, 2, 1, 2, 3, 4, 5}}));
    // The main character and a player who talks, whispers and is named in the lists.
    SeedBytes rival = main;
    // The rival is the main character's packet with byte 1 set to 2, and rivalInfo is paired with
    // it the same way.
    rival[1] = 2;
    SeedBytes rivalInfo = info;
    rivalInfo[1] = 2;
    // Builds a variable packet whose size, 3 plus the payload, is written little-endian into bytes
    // 1 and 2. The sv literals keep every embedded zero byte in the length, where a plain C string
    // would stop at the first one.
    const auto variable = [](uint8_t header, std::string_view payload) {
        SeedBytes bytes(3 + payload.size(), 0);
        bytes[0] = header;
        bytes[1] = static_cast<uint8_t>(bytes.size());
        bytes[2] = static_cast<uint8_t>(bytes.size() >> 8);
        for (size_t i = 0; i < payload.size(); ++i) bytes[3 + i] = static_cast<uint8_t>(payload[i]);
        return bytes;
    };
    // Literals are split after a hex escape because an escape such as \x03 would also swallow
    // following hex digits like the A of "Ana".
    seeds.Add(
        "GamePhase", "chat",
        Game(0x05, {main, info, rival, rivalInfo, variable(0x04, "\x00\x02\x00\x00\x00\x01H : hi"sv),
                    variable(0x04, "\x06\x02\x00\x00\x00\x01H :"sv), variable(0x04, "\x02\x00\x00\x00\x00\x00tip"sv),
                    variable(0x22,
                             "\x00"
                             "Ana\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0|?whisper_renewal>|"sv),
                    variable(0x4A,
                             "\x03\x03\x03"
                             "Ana\x00\x02"
                             "Bo"sv),
                    variable(0x4A,
                             "\x07\x01\x03"
                             "Ana"sv)}));
    // The two fixed packets at the end, 30 and 9 bytes, have the sizes of 0x4E and 0x5C in the
    // table.
    seeds.Add(
        "GamePhase", "guild",
        Game(0x05, {main,
                    info,
                    variable(0x4B,
                             "\x02\x0A\0\0\0\x01\0\x01\x1E\0\0\0\0\x01"
                             "Hero\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                             "\x0B\0\0\0\x02\0\x01\x1E\0\0\0\0\0"sv),
                    variable(0x4B,
                             "\x03\x01\x01"
                             "Leader\0\0\0\x0F"sv),
                    variable(0x4B, "\x05\x0A\0\0\0"sv),
                    variable(0x4B, "\x0F\x01\0\0\0\x09\0\0\0\0\x06"sv),
                    variable(0x4B, "\x11\x01\0\0\0\x09\0\0\0"sv),
                    {0x4E, 5, 0, 0, 0, 'A', 'n', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                    {0x5C, 5, 0, 0, 0, 1, 0, 0, 0}}));
    // Labels with guild marks: the main character and two players in guilds, one player's guild
    // changed by an update (its label replaced), one deleted, the rest cleared with the scene.
    // Each mark goes back to its pool.
    SeedBytes guildMain = info;
    // The two guild packets differ in byte 43 (7 and 8). thirdInfo is built from guildRival, so it
    // keeps 8 and only its byte 1 becomes 3.
    guildMain[43] = 7;
    SeedBytes guildRival = rivalInfo;
    guildRival[43] = 8;
    SeedBytes third = main;
    third[1] = 3;
    SeedBytes thirdInfo = guildRival;
    thirdInfo[1] = 3;
    // A copy of the 0x13 update with byte 1 set to 2, the rival's value, and byte 28 set to 9. The
    // final 0x02 packet carries 3, the third player's value.
    SeedBytes guildUpdate = update;
    guildUpdate[1] = 2;
    guildUpdate[28] = 9;
    seeds.Add("GamePhase", "guild_marks",
              Game(0x05, {main, guildMain, rival, guildRival, third, thirdInfo, guildUpdate, {0x02, 3, 0, 0, 0}}));
    // Each fixed packet here has its header's table size: 14, 10, 10, 7 (as stated in its bytes 1
    // and 2), 17, 6 and 6.
    seeds.Add("GamePhase", "fighting",
              Game(0x05, {main,
                          info,
                          rival,
                          rivalInfo,
                          {0x3F, 2, 0, 0, 0, 50, 1, 0, 0, 0, 2, 0, 0, 0},
                          {0x87, 2, 0, 0, 0, 1, 30, 0, 0, 0},
                          {0x29, 2, 0, 0, 0, 1, 0, 0, 0, 3},
                          {0x28, 7, 0, 2, 0, 0, 0},
                          {0x47, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},
                          {0x72, 1, 2, 0, 0, 0},
                          {0x72, 30, 2, 0, 0, 0},
                          variable(0xF6, ("Ana\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\x02"
                                          "Bo\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                                          "\x09\0\0\0\x01"sv))}));
    // A quest with every field, an update, an end; a script and "[DESTROY_ALL]".
    seeds.Add(
        "GamePhase", "quest",
        Game(0x05, {variable(0x51,
                             "\x07\0\x7F\x01"
                             "Title\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                             "Clock\0\0\0\0\0\0\0\0\0\0\0\0\x3C\0\0\0"
                             "Count\0\0\0\0\0\0\0\0\0\0\0\0\x03\0\0\0"
                             "icon.tga\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv),
                    variable(0x51, "\x07\0\x20\x09\0\0\0"sv), variable(0x51, "\x07\0\x01\0"sv),
                    variable(0x2D, "\x01\0\0[SAY]Hello[ENTER][DONE]"sv), variable(0x2D, "\x01\0\0[DESTROY_ALL]"sv)}));
    // Way points, an NPC list and guild lands (one of the main character's guild 0).
    SeedBytes wayPoint = Le32(Zeroed(0x7D, 38, false), 1);
    wayPoint.push_back(2);
    seeds.Add("GamePhase", "world",
              Game(0x05, {main,
                          info,
                          {0x60, 3, 0, 0, 0, 120, 0, 45, 0},
                          {0x62, 3, 0, 0, 0, 1, 0, 2, 0},
                          wayPoint,
                          Le32(Le32(Le32(SeedBytes{0x7B, 2, 0, 0, 0}, 100), 200), 4),
                          variable(0x73, ("\x02\0\x01Guard\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                                          "\x10\0\0\0\x20\0\0\0"
                                          "\x03Gate Two\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                                          "\x30\0\0\0\x40\0\0\0"sv)),
                          variable(0x82, ("\x01\0\0\0\x10\0\0\0\x20\0\0\0\x30\0\0\0\x40\0\0\0\0\0\0\0"
                                          "\x02\0\0\0\x10\0\0\0\x20\0\0\0\x30\0\0\0\x40\0\0\0\x07\0\0\0"sv)),
                          {0x7C, 2, 0, 0, 0}}));
    // The main character's fishing and its catch, a mail with an item, an attendance reward.
    SeedBytes mail = Zeroed(0xD4, 208, false);
    // Only bytes 1 and 143 of the 208-byte 0xD4 packet are set.
    mail[1] = 2;
    mail[143] = 1;
    seeds.Add("GamePhase", "fishing_and_mail",
              Game(0x05, {main,
                          info,
                          {0x59, 0, 1, 0, 0, 0, 18},
                          {0x59, 2, 1, 0, 0, 0, 0},
                          {0x59, 4, 1, 0, 0, 0, 0},
                          {0x59, 5, 1, 0, 0, 0, 0},
                          mail,
                          {0xDF, 2, 5, 0, 0, 0, 0, 0, 0, 0},
                          variable(0xE2, "\x01\x02\x03\x04\x01\x10\0\0\0\x02\0\0\0"sv)}));
    // 1200 packets of 9 bytes, the size 0xE0 has in the table, make 10800 bytes passed as one
    // packet to Game. It is cut into 42 chunks of 255 and one of 90, so chunk edges fall inside
    // packets. Byte 1 is i cut to eight bits, so it repeats after 256 packets.
    SeedBytes burst;
    for (int i = 0; i < 1200; ++i) burst.insert(burst.end(), {0xE0, static_cast<uint8_t>(i), 0, 0, 0, 1, 0, 0, 0});
    seeds.Add("GamePhase", "burst", Game(0x00, {burst}));
}

// The trade, shop, safe box, mall, item-improvement and offline shop packets.
void WriteTradeSeeds(testsupport::SeedCorpora& seeds) {
    // Laid out like the game table. No header appears in both tables, so no "header_%02x" name is
    // repeated in the GamePhase corpus.
    struct SHeader {
        uint8_t header;
        uint16_t size;
        bool isVariable;
    };
    constexpr SHeader kHeaders[] = {
        {0x26, 4, true},   {0x27, 38, false}, {0x2A, 54, false}, {0x2F, 4, true},  {0x30, 38, false}, {0x54, 5, false},
        {0x55, 59, false}, {0x56, 2, false},  {0x57, 1, false},  {0x58, 2, false}, {0x5F, 59, false}, {0x77, 60, false},
        {0x7A, 2, false},  {0x80, 59, false}, {0x81, 2, false},  {0xD1, 5, false}, {0xD7, 23, false}, {0xDA, 10, false},
    };
    for (const SHeader& h : kHeaders) {
        char name[16];
        std::snprintf(name, sizeof name, "header_%02x", h.header);
        seeds.Add("GamePhase", name, Game(0, {Zeroed(h.header, h.size, h.isVariable)}));
    }
    // A variable packet of the header and sub-header, its payload zeros.
    const auto withSub = [](uint8_t header, uint8_t subHeader, uint16_t size) {
        SeedBytes bytes = Zeroed(header, size, true);
        bytes[3] = subHeader;
        return bytes;
    };
    // A shop of two tabs, one stating four, a whole shop, an item, an error and a start with no
    // payload.
    SeedBytes twoTabs = withSub(0x26, 10, 9 + 2 * 3553);
    twoTabs[8] = 2;
    SeedBytes fourTabs = withSub(0x26, 10, 9 + 3553);
    fourTabs[8] = 4;
    seeds.Add("GamePhase", "shop",
              Game(0x05, {twoTabs, fourTabs, withSub(0x26, 0, 8 + 64 * 55), withSub(0x26, 2, 5 + 55),
                          withSub(0x26, 6, 4), withSub(0x26, 0, 4)}));
    // A trade: start, an item on each side, money, accept, end.
    SeedBytes start = Zeroed(0x2A, 54, false);
    start[2] = 1;
    start[3] = 77;
    SeedBytes item = Zeroed(0x2A, 54, false);
    item[1] = 1;
    item[3] = 0xF2;
    item[8] = 4;
    item[10] = 1;
    // Differs from item only in byte 2, which is 1, and byte 8.
    SeedBytes ownItem = item;
    ownItem[2] = 1;
    ownItem[8] = 30;  // past the 24 slots
    SeedBytes money = Zeroed(0x2A, 54, false);
    money[1] = 3;
    money[3] = 9;
    SeedBytes accept = Zeroed(0x2A, 54, false);
    accept[1] = 4;
    accept[3] = 1;
    SeedBytes end = Zeroed(0x2A, 54, false);
    end[1] = 5;
    seeds.Add("GamePhase", "exchange", Game(0x05, {start, item, ownItem, money, accept, end}));
    // The offline shop: a whole shop, the money, an unknown sub-header, a money with no payload.
    SeedBytes offline = withSub(0x2F, 0, 8 + 120 * 55);
    seeds.Add("GamePhase", "offline_shop",
              Game(0x05, {offline, withSub(0x2F, 13, 12), withSub(0x2F, 40, 6), withSub(0x2F, 13, 4),
                          Zeroed(0x30, 38, false)}));
    // The safe box and mall opened, filled and emptied.
    SeedBytes stored = Zeroed(0x55, 59, false);
    stored[1] = 3;
    stored[2] = 4;
    stored[4] = 0xF2;
    SeedBytes mallStored = stored;
    // Swapping only the header works because 0x55 and 0x80 both have 59 bytes in the table. The
    // short packets around it have their headers' table sizes: 2, 2, 5, 2 and 2.
    mallStored[0] = 0x80;
    seeds.Add("GamePhase", "safebox",
              Game(0x05, {{0x58, 3}, stored, {0x56, 4}, {0x54, 1, 2, 3, 4}, {0x7A, 2}, mallStored, {0x81, 40}}));
    // Refine information with six materials, sash and change-look steps, dragon-soul refines.
    SeedBytes refine = Zeroed(0x5F, 59, false);
    refine[10] = 6;
    SeedBytes refineNew = Zeroed(0x77, 60, false);
    refineNew[11] = 255;
    SeedBytes sash = Zeroed(0xD7, 23, false);
    sash[1] = 2;
    sash[7] = 1;
    SeedBytes sashRemove = sash;
    sashRemove[1] = 3;
    sashRemove[7] = 0;
    SeedBytes look = Zeroed(0xDA, 10, false);
    look[1] = 2;
    look[6] = 1;
    // The last three fixed packets have the 10- and 5-byte table sizes of 0xDA and 0xD1; the two
    // 0xD1 packets differ only in byte 1 (7 and 11).
    seeds.Add("GamePhase", "improvement",
              Game(0x05, {refine,
                          refineNew,
                          sash,
                          sashRemove,
                          look,
                          {0xDA, 3, 0, 0, 0, 0, 7, 1, 0, 0},
                          {0xD1, 7, 1, 2, 0},
                          {0xD1, 11, 1, 2, 0}}));
}

void WriteSeeds(testsupport::SeedCorpora& seeds) {
    WriteGameSeeds(seeds);
    WriteTradeSeeds(seeds);
    // kSmallBuffer has the same value as kOffLine; the separate name only shows which selector a
    // seed relies on.
    constexpr uint8_t kOffLine = 0, kHandShake = 1, kSmallBuffer = 0;
    seeds.Add("PhaseDispatch", "phases", Dispatch(kOffLine, {{0, 0, 0xFD, 1}, GameServerCore::Phase(2)}));
    seeds.Add("PhaseDispatch", "phase_close", Dispatch(kOffLine, {GameServerCore::Phase(0), GameServerCore::Phase(9)}));
    seeds.Add("PhaseDispatch", "unknown_header", Dispatch(kOffLine, {{0x0C, 0xFD, 1}}));
    // The variable 0x04 packet states 9 bytes but arrives as a 4-byte chunk and then a 5-byte
    // chunk, so it is only whole after the second chunk.
    seeds.Add("PhaseDispatch", "split_variable",
              Dispatch(kOffLine, {{0x04, 9, 0, 1}, {2, 3, 4, 5, 6}, GameServerCore::Phase(2)}));
    // One variable packet states only 2 bytes and the other states 0xFFFF, both with no payload.
    seeds.Add(
        "PhaseDispatch", "refused_sizes",
        Dispatch(kSmallBuffer, {GameServerCore::Variable(0x04, 2, {}), GameServerCore::Variable(0x22, 0xFFFF, {})}));
    seeds.Add("PhaseDispatch", "handshake",
              Dispatch(kHandShake, {GameServerCore::Handshake(7, 5000, 100), GameServerCore::Ping(),
                                    GameServerCore::HybridCrypt(0x98, {}), GameServerCore::HybridCrypt(0x99, {1, 2, 3}),
                                    SeedBytes(7, 0xFE), GameServerCore::Phase(2)}));
    seeds.Add("PhaseDispatch", "short_pack_keys", Dispatch(kHandShake, {GameServerCore::Variable(0x98, 4, {0})}));
    seeds.Add("PhaseDispatch", "early_completion",
              Dispatch(kHandShake, {GameServerCore::KeyAgreementCompleted(), GameServerCore::Phase(2)}));
    // The agreement is sent as two explicit chunks, its first 200 bytes and then the rest.
    SeedBytes agreement = GameServerCore::KeyAgreement(256, SeedBytes(256, 0x5A));
    seeds.Add("PhaseDispatch", "key_agreement",
              Dispatch(kHandShake,
                       {SeedBytes(agreement.begin(), agreement.begin() + 200),
                        SeedBytes(agreement.begin() + 200, agreement.end()), GameServerCore::KeyAgreementCompleted()}));
    // No selector byte at all, the shortest possible input.
    seeds.Add("PhaseDispatch", "empty", SeedBytes{});

    // Login, Select and Loading: selector bits 0-1 the phase, bit 2 a login key.
    constexpr uint8_t kLogin = 4, kLoginByPassword = 0, kSelect = 1, kLoading = 2, kDirectLogin = 7;
    testsupport::AccountSlotRecord slot;
    slot.id = 3;
    // The slot name and the main character's music are 25 characters each.
    slot.name = std::string(25, 'n');
    testsupport::MainCharacterRecord main;
    main.name = "main";
    main.music = std::string(25, 'm');
    seeds.Add("AccountPhase", "login",
              Dispatch(kLogin, {GameServerCore::LoginFailure("WRONG"),
                                GameServerCore::Empire(2),
                                GameServerCore::MatrixCard(1, 2),
                                {0xCA},
                                GameServerCore::LoginKey(9),
                                GameServerCore::Phase(3)}));
    seeds.Add("AccountPhase", "character_lists",
              Dispatch(kLogin, {GameServerCore::CharacterList(0x20, {slot, slot}),
                                GameServerCore::CharacterList(0x06, {slot})}));
    seeds.Add("AccountPhase", "password_refused", Dispatch(kLoginByPassword, {GameServerCore::Ping()}));
    seeds.Add("AccountPhase", "direct_enter",
              Dispatch(kDirectLogin, {GameServerCore::CharacterList(0x20, {slot}), GameServerCore::Phase(3)}));
    seeds.Add("AccountPhase", "select",
              Dispatch(kSelect, {GameServerCore::CreateSuccess(5, slot),
                                 GameServerCore::CreateSuccess(1, slot),
                                 GameServerCore::CreateFailure(3),
                                 GameServerCore::DeleteSuccess(9),
                                 GameServerCore::ChangeName(3, std::string(25, 'r')),
                                 GameServerCore::ChangeName(8, "x"),
                                 SeedBytes(17, 0x11),
                                 {0x0B}}));
    seeds.Add("AccountPhase", "loading",
              Dispatch(kLoading, {GameServerCore::MainCharacter(0x8A, main), GameServerCore::MainCharacter(0x0F, main),
                                  SeedBytes(50, 0x13), GameServerCore::Phase(5)}));
    seeds.Add("AccountPhase", "points", Dispatch(kLoading, {GameServerCore::Points(1), GameServerCore::Ping()}));

    // The authentication chains: selector bit 0 the authentication state.
    constexpr uint8_t kHandshakeState = 0, kAuthState = 1;
    seeds.Add("AccountConnector", "handshake",
              Dispatch(kHandshakeState,
                       {GameServerCore::Phase(1), GameServerCore::Handshake(7, 5000, 100), GameServerCore::Ping(),
                        GameServerCore::HybridCrypt(0x98, {1, 2}), GameServerCore::Phase(10)}));
    seeds.Add("AccountConnector", "early_completion",
              Dispatch(kHandshakeState, {GameServerCore::KeyAgreementCompleted()}));
    seeds.Add("AccountConnector", "short_pack_keys", Dispatch(kAuthState, {GameServerCore::Variable(0x99, 4, {0})}));
    seeds.Add("AccountConnector", "auth",
              Dispatch(kAuthState, {{0},
                                    GameServerCore::LoginFailure("BAD"),
                                    GameServerCore::MatrixCard(3, 4),
                                    AuthServerDriver::MatrixQuiz("quiz"),
                                    AuthServerDriver::PasspodRequest(),
                                    AuthServerDriver::AuthSuccess(5, 0)}));
    seeds.Add("AccountConnector", "pack_registration",
              Dispatch(kAuthState, {AuthServerDriver::PackRegistration(std::string(256, 'p'), 1),
                                    AuthServerDriver::AuthSuccess(5, 1)}));
    seeds.Add("AccountConnector", "unknown_header", Dispatch(kAuthState, {{0x42, 0x2C}}));

    // The status reply: the first byte the channel count.
    const SeedBytes reply = StatusEndpoint::Reply(3, {{13000, 1}, {13001, 2}, {999, 3}});
    // Selector 3 has the target register ports 13000 to 13002. The first two reply entries name
    // ports among those; 999 matches none of them.
    seeds.Add("StatusReply", "reply", Dispatch(3, {reply}));
    // The same reply cut after its first 3 bytes; with selector 2 only ports 13000 and 13001 are
    // registered.
    seeds.Add("StatusReply", "split",
              Dispatch(2, {SeedBytes(reply.begin(), reply.begin() + 3), SeedBytes(reply.begin() + 3, reply.end())}));
    // With selector 1, one channel on port 13000; the reply states a count of -5, and the next
    // seed a count of 0x7FFFFFFF, each with no entries.
    seeds.Add("StatusReply", "negative_count", Dispatch(1, {StatusEndpoint::Reply(-5, {})}));
    seeds.Add("StatusReply", "large_count", Dispatch(1, {StatusEndpoint::Reply(0x7FFFFFFF, {})}));
    seeds.Add("StatusReply", "stray_bytes", Dispatch(1, {{1, 2, 0xD2}}));

    // The mark clients: the selector's bit 0 picks the uploader.
    constexpr uint8_t kDownloader = 0, kUploader = 1;
    const SeedBytes handshake = GameServerCore::Handshake(7, 1000, 0);
    seeds.Add("GuildMarkClient", "download_login",
              Dispatch(kDownloader, {GameServerCore::Phase(1), handshake, GameServerCore::Ping(),
                                     GameServerCore::KeyAgreementCompleted(), GameServerCore::Phase(2)}));
    seeds.Add("GuildMarkClient", "index_and_blocks",
              Dispatch(kDownloader, {MarkServerDriver::MarkIndex({{1, 100}, {2, 2600}}),
                                     MarkServerDriver::MarkBlocks(0, {MarkBlockRecord{3, 0, {1, 2, 3}}}),
                                     MarkServerDriver::MarkBlocks(2, {})}));
    seeds.Add("GuildMarkClient", "index_count_mismatch",
              Dispatch(kDownloader, {MarkServerDriver::MarkIndexStating(11, 2, {1, 0, 2, 0})}));
    seeds.Add("GuildMarkClient", "index_too_large",
              Dispatch(kDownloader, {MarkServerDriver::MarkIndexStating(0x7FFFFFFF, 0, {})}));
    seeds.Add("GuildMarkClient", "block_beyond_total",
              Dispatch(kDownloader, {MarkServerDriver::MarkBlocksStating(18, 0, 1, {3, 100, 0, 0, 0, 1, 2, 3})}));
    seeds.Add("GuildMarkClient", "symbols",
              Dispatch(kDownloader, {MarkServerDriver::SymbolData(7, {'x', 'y'}), MarkServerDriver::SymbolData(8, {}),
                                     MarkServerDriver::SymbolDataStating(6, 9, {})}));
    seeds.Add("GuildMarkClient", "empty_0x65_and_filler", Dispatch(kDownloader, {{0x65, 0x2C, 0x00}}));
    seeds.Add("GuildMarkClient", "upload_chain",
              Dispatch(kUploader, {GameServerCore::Phase(2), handshake, GameServerCore::Ping(),
                                   GameServerCore::KeyAgreementCompleted(), GameServerCore::Phase(1)}));
    seeds.Add("GuildMarkClient", "upload_unknown_header", Dispatch(kUploader, {{0x2C, 0x99}}));

    // Added as raw bytes with no selector or chunks, since the command target takes its whole
    // input as the line.
    seeds.Add("ServerCommand", "quit", "QUIT"sv);
    seeds.Add("ServerCommand", "cube", "cube r_list 1 2 \"a b\""sv);
    seeds.Add("ServerCommand", "cards", "cards info 1 2 3 4 5 6 7 8 9 10 11 12"sv);
    seeds.Add("ServerCommand", "stone", "StoneDetect 100 2 90"sv);
    seeds.Add("ServerCommand", "emotions", "slap 1 2"sv);
    seeds.Add("ServerCommand", "unclosed", "messenger_auth \"Ann"sv);
    seeds.Add("ServerCommand", "numbers", "ObserverMode -99999999999"sv);
    // Numbers past both ends of the int range next to others, as the fuzzer found them.
    seeds.Add("ServerCommand", "numbers_past_the_ends", "ObserverMode 5999999999 59 -9999999999 -9"sv);
    seeds.Add("ServerCommand", "spaces", "     "sv);
}

}  // namespace

// The seed generator runs WriteSeeds with the command-line arguments and returns its exit status.
int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, WriteSeeds); }
