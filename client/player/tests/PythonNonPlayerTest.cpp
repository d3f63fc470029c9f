/*
 * Tests CPythonNonPlayer directly. Records encoded by the table tool are read back through
 * ReadNonPlayerData and checked field by field. The tests also cover unknown vnums, the name
 * bound, duplicate vnums and repeated loads, the header's record count, and the files the loader
 * refuses. ErrorStreamCapture collects the error stream, so each test can assert exactly which
 * lines were logged. The last tests load through PackedFiles, then reach the table through the
 * IAbstractNonPlayer instance and IsBossRace, which read whichever table is alive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/player/PythonNonPlayer.h"
#include "engine/base/LZObject.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/PackedFiles.h"
#include "tools/tables/MobProtoWriter.h"
#include "world/actor/BossRace.h"

using tablestool::SMobRecord;

namespace {

// Joins encoded records with no header, so a test can wrap them with any count it chooses through
// WriteMobProtoFile.
std::vector<uint8_t> Concat(const std::vector<SMobRecord>& records) {
    std::vector<uint8_t> bytes;
    for (const SMobRecord& record : records) {
        const std::vector<uint8_t> encoded = tablestool::EncodeMobRecord(record);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    return bytes;
}

// Builds a record with only vnum and name set; every other field keeps SMobRecord's defaults.
SMobRecord Named(uint32_t vnum, const std::string& name) {
    SMobRecord record;
    record.vnum = vnum;
    record.name = name;
    return record;
}

class NonPlayerTest : public ::testing::Test {
protected:
    bool Read(const std::vector<uint8_t>& file) {
        // Every read passes the same path, which the refusal messages below quote back.
        return table.ReadNonPlayerData(file.data(), file.size(), "locale/x/mob_proto");
    }

    // errors is declared first, so it captures everything the table logs from its construction on.
    testsupport::ErrorStreamCapture errors;
    CLZO lzo;
    CPythonNonPlayer table;
};

TEST_F(NonPlayerTest, EveryFieldTheClientReadsComesFromItsPlace) {
    SMobRecord wolf;
    wolf.vnum = 101;
    wolf.name = "Wild dog";
    wolf.type = 0;
    wolf.rank = 3;
    wolf.level = 7;
    // Each byte of this exp is different, so a swapped or shifted field would show in the
    // read-back value.
    wolf.exp = 0xA0B0C0D0;
    wolf.maxHP = 1200;
    wolf.raceFlags = 0x41;
    wolf.st = 23;
    wolf.dx = 45;
    wolf.damageMin = 17;
    wolf.damageMax = 29;
    wolf.clickEventType = CPythonNonPlayer::ON_CLICK_EVENT_TALK;
    wolf.damageMultiply = 1.25f;
    wolf.tintColor = 0x80112233;
    SMobRecord stone = Named(8001, "Stone");
    stone.type = TMobTable::kTypeStone;
    ASSERT_TRUE(Read(tablestool::WriteMobProto({wolf, stone})));
    ASSERT_EQ(table.GetRecordCount(), 2u);

    const TMobTable* record = table.GetTable(101);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->localeName, "Wild dog");
    // The table keeps the record's 256 encoded bytes exactly as written, and the comparison covers
    // all of them.
    EXPECT_EQ(std::memcmp(record->bytes.data(), tablestool::EncodeMobRecord(wolf).data(), 256), 0);
    EXPECT_EQ(table.GetMonsterLevel(101), 7u);
    EXPECT_EQ(table.GetMonsterExp(101), 0xA0B0C0D0u);
    EXPECT_EQ(table.GetMonsterMaxHP(101), 1200u);
    EXPECT_EQ(table.GetMonsterRaceFlag(101), 0x41u);
    EXPECT_EQ(table.GetMonsterST(101), 23u);
    EXPECT_EQ(table.GetMonsterDX(101), 45u);
    EXPECT_EQ(table.GetMonsterDamage1(101), 17u);
    EXPECT_EQ(table.GetMonsterDamage2(101), 29u);
    EXPECT_EQ(table.GetEventType(101), CPythonNonPlayer::ON_CLICK_EVENT_TALK);
    EXPECT_FLOAT_EQ(table.GetMonsterDamageMultiply(101), 1.25f);
    EXPECT_EQ(table.GetMonsterColor(101), 0x80112233u);
    EXPECT_EQ(record->rank, 3);
    // type starts at 9, so the test can see GetInstanceType overwrite it with the stone type.
    uint8_t type = 9;
    EXPECT_TRUE(table.GetInstanceType(8001, &type));
    EXPECT_EQ(type, TMobTable::kTypeStone);
    EXPECT_TRUE(table.IsMonsterStone(8001));
    EXPECT_FALSE(table.IsMonsterStone(101));
    // A good load logs nothing at all.
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(NonPlayerTest, UnknownVnumsAnswerTheEmptyValues) {
    ASSERT_TRUE(Read(tablestool::WriteMobProto({Named(1, "a")})));
    // name and type start with marker values, because a miss must leave both untouched.
    const char* name = "kept";
    uint8_t type = 9;
    EXPECT_EQ(table.GetTable(2), nullptr);
    EXPECT_FALSE(table.GetName(2, &name));
    EXPECT_STREQ(name, "kept");
    EXPECT_FALSE(table.GetInstanceType(2, &type));
    EXPECT_EQ(type, 9);
    EXPECT_STREQ(table.GetMonsterName(2), "");
    // This unsigned sum is 0 only if every getter answers 0 for the missing vnum.
    EXPECT_EQ(table.GetEventType(2) + table.GetMonsterColor(2) + table.GetMonsterMaxHP(2) +
                  table.GetMonsterRaceFlag(2) + table.GetMonsterLevel(2) + table.GetMonsterDamage1(2) +
                  table.GetMonsterDamage2(2) + table.GetMonsterExp(2) + table.GetMonsterST(2) + table.GetMonsterDX(2),
              0u);
    EXPECT_EQ(table.GetMonsterDamageMultiply(2), 0.0f);
    EXPECT_FALSE(table.IsMonsterStone(2));
}

TEST_F(NonPlayerTest, NamesAreReadWithinTheirTwentyFiveBytes) {
    // A full field has no terminator; the bytes after it (the type and rank) are not the name.
    SMobRecord full = Named(1, std::string(25, 'n'));
    // type and rank are set to printable letters. If the reader ran past the 25 name bytes, the
    // name would end in "TR".
    full.type = 'T';
    full.rank = 'R';
    ASSERT_TRUE(Read(tablestool::WriteMobProto({full, Named(2, "Short name")})));
    EXPECT_EQ(std::string(table.GetMonsterName(1)), std::string(25, 'n'));
    EXPECT_STREQ(table.GetMonsterName(2), "Short name");
    const char* name = nullptr;
    ASSERT_TRUE(table.GetName(2, &name));
    EXPECT_STREQ(name, "Short name");
}

TEST_F(NonPlayerTest, TheFirstRecordOfAVnumStaysAndLaterLoadsAdd) {
    // Within one file the first record of vnum 5 wins, so "second" is dropped and two records
    // remain.
    ASSERT_TRUE(Read(tablestool::WriteMobProto({Named(5, "first"), Named(6, "other"), Named(5, "second")})));
    EXPECT_EQ(table.GetRecordCount(), 2u);
    EXPECT_STREQ(table.GetMonsterName(5), "first");
    // A second file adds its new vnums and keeps the records held.
    ASSERT_TRUE(Read(tablestool::WriteMobProto({Named(5, "third"), Named(7, "seventh")})));
    // The second file adds only vnum 7, giving 3 records; vnum 5 still reads "first".
    EXPECT_EQ(table.GetRecordCount(), 3u);
    EXPECT_STREQ(table.GetMonsterName(5), "first");
    EXPECT_STREQ(table.GetMonsterName(7), "seventh");
    table.Clear();
    EXPECT_EQ(table.GetRecordCount(), 0u);
    EXPECT_EQ(table.GetTable(5), nullptr);
}

TEST_F(NonPlayerTest, ACountBelowTheBlockReadsOnlyThatMany) {
    const std::vector<uint8_t> records = Concat({Named(1, "a"), Named(2, "b"), Named(3, "c")});
    // The block holds three records but the header names 2, so only vnums 1 and 2 are read.
    ASSERT_TRUE(Read(tablestool::WriteMobProtoFile(records, 2)));
    EXPECT_EQ(table.GetRecordCount(), 2u);
    EXPECT_EQ(table.GetTable(3), nullptr);
}

// Files the loader refuses, each with one line of its own and nothing added to the table.
TEST_F(NonPlayerTest, RefusedFilesLeaveTheTableAsItWas) {
    const std::vector<uint8_t> twoRecords = Concat({Named(20, "b"), Named(21, "c")});
    const std::vector<uint8_t> good = tablestool::WriteMobProtoFile(twoRecords, 2);
    std::vector<uint8_t> badFourCC = good;
    // Changes the last byte of the four-character code that opens the file.
    badFourCC[3] = 'X';
    std::vector<uint8_t> oddSize = twoRecords;
    // 257 bytes is one byte past a single 256-byte record, so the size is not a whole number of
    // records.
    oddSize.resize(257);
    // The block is encrypted with a key other than the loader's, so decoding fails.
    const uint8_t otherKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* line;
    };
    // Each case gives the file, a piece of the error line it must log, and a label. The 12-byte
    // file is the header alone, and the 10-byte file stops inside the header. Counts of 3 and
    // 0xFFFFFFFF name more records than the two in the block.
    const Case cases[] = {
        {"bad fourcc", badFourCC, "CPythonNonPlayer::LoadNonPlayerData: invalid Mob proto type locale/x/mob_proto"},
        {"three bytes", {'T', 'M', 'P'}, "invalid Mob proto type"},
        {"257 decoded bytes", tablestool::WriteMobProtoFile(oddSize, 1),
         "CPythonNonPlayer::LoadNonPlayerData: invalid size 257 check data format."},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), "is cut short"},
        {"inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 10), "is cut short"},
        {"block cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), "is cut short"},
        {"count past the block", tablestool::WriteMobProtoFile(twoRecords, 3),
         "locale/x/mob_proto names 3 records, its block holds 2"},
        {"huge count", tablestool::WriteMobProtoFile(twoRecords, 0xFFFFFFFF), "names 4294967295 records"},
        {"other key", tablestool::WriteMobProtoFile(twoRecords, 2, otherKey), "LZObject: key incorrect"},
    };
    // One record is loaded first, so the test can see that each refusal leaves it in place.
    ASSERT_TRUE(Read(tablestool::WriteMobProto({Named(10, "held")})));
    for (const Case& c : cases) {
        // Only the text logged after this point is checked, so lines from earlier cases cannot
        // match.
        const size_t logged = errors.Text().size();
        EXPECT_FALSE(Read(c.file)) << c.name;
        const std::string lines = errors.Text().substr(logged);
        EXPECT_NE(lines.find(c.line), std::string::npos) << c.name << ": " << lines;
        // Exactly one newline, because each refusal logs a single line.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << c.name << ": " << lines;
        EXPECT_EQ(table.GetRecordCount(), 1u) << c.name;
    }
    EXPECT_STREQ(table.GetMonsterName(10), "held");
    // The same block whole, with its count, loads.
    EXPECT_TRUE(Read(good));
    // The count is now 3: vnum 10 plus vnums 20 and 21.
    EXPECT_EQ(table.GetRecordCount(), 3u);
}

TEST_F(NonPlayerTest, LoadsThroughThePacksAndAMissingFileFailsQuietly) {
    const std::vector<uint8_t> file = tablestool::WriteMobProto({Named(30, "packed")});
    // PackedFiles serves these bytes under the path that LoadNonPlayerData asks for.
    testsupport::PackedFiles packs({{"locale/x/mob_proto", std::string(file.begin(), file.end())}});
    ASSERT_TRUE(packs.IsReady());
    EXPECT_TRUE(table.LoadNonPlayerData("locale/x/mob_proto"));
    EXPECT_STREQ(table.GetMonsterName(30), "packed");
    // A path missing from the packs returns false and, unlike the refused files, logs nothing.
    EXPECT_FALSE(table.LoadNonPlayerData("locale/y/mob_proto"));
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(NonPlayerTest, TheCharactersAndTheActorsReadTheLivingTable) {
    SMobRecord boss = Named(191, "Boss");
    boss.rank = CPythonNonPlayer::BOSS;
    boss.tintColor = 0xFF00FF00;  // file bytes 00 FF 00 FF
    boss.clickEventType = CPythonNonPlayer::ON_CLICK_EVENT_SHOP;
    SMobRecord knight = Named(192, "Knight");
    knight.rank = CPythonNonPlayer::S_KNIGHT;
    SMobRecord king = Named(193, "King");
    king.rank = CPythonNonPlayer::KING;
    // Vnum 2493 is loaded with no rank set, yet IsBossRace answers true for it below.
    ASSERT_TRUE(Read(tablestool::WriteMobProto({boss, knight, king, Named(2493, "Pawn boss")})));

    // Constructing the table made it the IAbstractNonPlayer instance, which other code reads
    // through.
    ASSERT_EQ(IAbstractNonPlayer::InstancePtr(), &table);
    const IAbstractNonPlayer& characters = IAbstractNonPlayer::Instance();
    const char* name = nullptr;
    ASSERT_TRUE(characters.GetName(191, &name));
    EXPECT_STREQ(name, "Boss");
    EXPECT_EQ(characters.GetMonsterColor(191), 0xFF00FF00u);
    EXPECT_EQ(characters.GetEventType(191), CPythonNonPlayer::ON_CLICK_EVENT_SHOP);

    // 191 has rank BOSS and 193 has rank KING; 192, at S_KNIGHT, is not a boss.
    EXPECT_TRUE(IsBossRace(191));
    EXPECT_TRUE(IsBossRace(193));
    EXPECT_TRUE(IsBossRace(2493));
    EXPECT_FALSE(IsBossRace(192));
    EXPECT_FALSE(IsBossRace(5));  // no record
}

TEST(NonPlayerLifetimeTest, NoTableNoBoss) {
    // lzo is built before the table and outlives it.
    CLZO lzo;
    {
        CPythonNonPlayer table;
        SMobRecord boss = Named(191, "Boss");
        boss.rank = CPythonNonPlayer::BOSS;
        const std::vector<uint8_t> file = tablestool::WriteMobProto({boss});
        ASSERT_TRUE(table.ReadNonPlayerData(file.data(), file.size(), "mob_proto"));
        EXPECT_TRUE(IsBossRace(191));
    }
    // Once the table is destroyed, the same vnum is no longer a boss and the instance pointer is
    // null.
    EXPECT_FALSE(IsBossRace(191));
    EXPECT_EQ(CPythonNonPlayer::InstancePtr(), nullptr);
}

}  // namespace
