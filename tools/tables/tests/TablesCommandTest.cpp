/*
 * Tests the monster table writer: the byte offsets EncodeMobRecord uses, the listing parser's
 * values, defaults and error messages, and the command's exit codes and file header. The command
 * runs through RunTablesCommand with string streams in place of the console.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/ByteReader.h"
#include "tests/support/TempFolder.h"
#include "tools/tables/MobProtoWriter.h"
#include "tools/tables/TablesCommand.h"

namespace {

struct Result {
    int code;
    std::string out;
    std::string error;
};

// Captures both streams so a test can check the exit code and the printed text together.
Result RunCommand(const std::vector<std::string>& arguments) {
    std::ostringstream out, error;
    const int code = tablestool::RunTablesCommand(arguments, out, error);
    return {code, out.str(), error.str()};
}

TEST(MobProtoWriterTest, RecordFieldsLieAtTheirOffsets) {
    tablestool::SMobRecord record;
    record.vnum = 0x01020304;
    record.name = std::string(30, 'x');  // cut to its 25 bytes, no terminator
    record.type = 2;
    record.rank = 5;
    record.level = 99;
    record.exp = 0x11223344;
    record.maxHP = 0x55667788;
    record.raceFlags = 0x99AABBCC;
    record.st = 7;
    record.dx = 8;
    record.damageMin = 0x0A0B0C0D;
    record.damageMax = 0x0E0F1011;
    record.clickEventType = 4;
    record.damageMultiply = 2.0f;
    record.tintColor = 0xFF00FF00;
    const std::vector<uint8_t> bytes = tablestool::EncodeMobRecord(record);
    ASSERT_EQ(bytes.size(), 256u);
    // Each multi-byte test value has distinct bytes, so a field written at the wrong offset or in
    // the wrong byte order fails its check.
    EXPECT_EQ(LoadLE32(&bytes[0]), 0x01020304u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[29]), 25), std::string(25, 'x'));
    EXPECT_EQ(bytes[54], 2);
    EXPECT_EQ(bytes[55], 5);
    EXPECT_EQ(bytes[57], 99);
    EXPECT_EQ(LoadLE32(&bytes[67]), 0x11223344u);
    EXPECT_EQ(LoadLE32(&bytes[71]), 0x55667788u);
    EXPECT_EQ(LoadLE32(&bytes[83]), 0x99AABBCCu);
    EXPECT_EQ(bytes[91], 7);
    EXPECT_EQ(bytes[92], 8);
    EXPECT_EQ(LoadLE32(&bytes[95]), 0x0A0B0C0Du);
    EXPECT_EQ(LoadLE32(&bytes[99]), 0x0E0F1011u);
    EXPECT_EQ(bytes[139], 4);
    EXPECT_EQ(LoadLE32(&bytes[206]), 0x40000000u);  // 2.0f
    // Blue, green, red, alpha: 00 FF 00 FF.
    EXPECT_EQ(bytes[218], 0x00);
    EXPECT_EQ(bytes[219], 0xFF);
    EXPECT_EQ(bytes[220], 0x00);
    EXPECT_EQ(bytes[221], 0xFF);
    size_t nonZero = 0;
    for (uint8_t byte : bytes) nonZero += byte != 0;
    // The expected count is 58. Every byte of the integer values is non-zero, while 2.0f
    // contributes one non-zero byte and the tint two.
    EXPECT_EQ(nonZero, 4u + 25 + 3 + 4 * 3 + 2 + 4 * 2 + 1 + 1 + 2);  // nothing written elsewhere
}

TEST(MobProtoWriterTest, ListingLinesBecomeRecords) {
    std::vector<tablestool::SMobRecord> records;
    std::string error;
    ASSERT_TRUE(
        tablestool::ParseMobListing("# vnum name ...\n\n101\tWild dog\t0\t2\t7\t100\t1200\t0x41\t23\t45\t17\t29"
                                    "\t3\t1.25\t0xFF00FF00\r\n8001\tStone of sorrow\t2\n",
                                    records, error))
        << error;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].vnum, 101u);
    EXPECT_EQ(records[0].name, "Wild dog");
    EXPECT_EQ(records[0].rank, 2);
    EXPECT_EQ(records[0].raceFlags, 0x41u);
    EXPECT_EQ(records[0].damageMax, 29u);
    EXPECT_EQ(records[0].clickEventType, 3);
    EXPECT_FLOAT_EQ(records[0].damageMultiply, 1.25f);
    EXPECT_EQ(records[0].tintColor, 0xFF00FF00u);
    EXPECT_EQ(records[1].name, "Stone of sorrow");
    EXPECT_EQ(records[1].type, 2);
    EXPECT_FLOAT_EQ(records[1].damageMultiply, 1.0f);  // missing fields keep their defaults

    const struct {
        const char* listing;
        const char* fault;
    } bad[] = {
        {"101\n", "line 1: a vnum and a name are required"},
        {"\n101\tdog\t256\n", "line 2: field 3 (256) is no value of its kind"},
        {"x\tdog\n", "field 1 (x)"},
        {"4294967296\tdog\n", "field 1"},
        {"1\tdog\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\tnan\n", "field 14"},
        {"1\tdog\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t0\textra\n", "more than 15 fields"},
    };
    for (const auto& c : bad) {
        // The parser appends, so the vector is emptied for each case.
        records.clear();
        EXPECT_FALSE(tablestool::ParseMobListing(c.listing, records, error)) << c.listing;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.listing << ": " << error;
    }
}

TEST(TablesCommandTest, WritesAMobProtoFromAListing) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("mobs.txt", "101\tWolf\n102\tBear\t0\t4\n"));
    const Result result = RunCommand({"mob_proto", folder / "mobs.txt", folder / "mob_proto"});
    ASSERT_EQ(result.code, 0) << result.error;
    EXPECT_NE(result.out.find("2 monster records"), std::string::npos);
    const std::string file = folder.Read("mob_proto");
    ASSERT_GT(file.size(), 12u);
    EXPECT_EQ(file.substr(0, 4), "TMPT");
    EXPECT_EQ(LoadLE32(reinterpret_cast<const uint8_t*>(file.data() + 4)), 2u);
    // The size field at offset 8 must cover everything after the 12-byte header, so the file holds
    // exactly one block.
    EXPECT_EQ(LoadLE32(reinterpret_cast<const uint8_t*>(file.data() + 8)), file.size() - 12);
    // The test expects the compressed block to begin with the fourcc "TCOZ".
    EXPECT_EQ(file.substr(12, 4), "TCOZ");

    // A missing listing and an unreadable line both answer 1, while an unknown table name or too
    // few arguments answer 2 before any file is touched.
    EXPECT_EQ(RunCommand({"mob_proto", folder / "missing.txt", folder / "out"}).code, 1);
    ASSERT_TRUE(folder.Write("bad.txt", "101\n"));
    const Result bad = RunCommand({"mob_proto", folder / "bad.txt", folder / "out"});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.error.find("line 1"), std::string::npos);
    EXPECT_EQ(RunCommand({"item_proto", "a", "b"}).code, 2);
    EXPECT_EQ(RunCommand({"mob_proto", "a"}).code, 2);
}

}  // namespace
