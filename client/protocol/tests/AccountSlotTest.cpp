// The account slots as the scripts read them, and the two locale loaders of the game stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/protocol/tests/ProtocolTestSupport.h"
#include "engine/base/VaskPackManager.h"
#include "tests/support/FakeGameServer.h"
#include "tests/support/MemoryInstallationFiles.h"

namespace {

using protocoltest::TestNetworkStream;
using testsupport::AccountSlotRecord;
using testsupport::GameServerCore;

// Slot 2 is filled and slots 0 and 1 are empty records. Slot 5 lies past the five slots and reads
// 0 for every type.
TEST(AccountSlotTest, Accessors) {
    AccountSlotRecord record;
    record.id = 0x01020304;
    // The 25-byte name field has no terminator, and the string accessor returns 24 of those
    // characters.
    record.name = std::string(25, 'N');  // no zero in the field
    record.race = 3;
    record.level = 250;
    record.playTime = 70000;
    record.stats[0] = 11;  // strength
    record.stats[1] = 12;  // vitality
    record.stats[2] = 13;  // dexterity
    record.stats[3] = 14;  // intelligence
    record.form = 0xBEEF;
    record.changeNameFlag = 1;
    record.hair = 0x1234;
    record.sash = 0x4321;
    record.address = 0x0A02A8C0;  // 192.168.2.10
    record.port = 13000;
    TestNetworkStream stream;
    stream.SetLoginKey(1);
    stream.SetLoginPhase();
    ASSERT_TRUE(stream.Feed(GameServerCore::CharacterList(0x20, {{}, {}, record})));
    ASSERT_TRUE(stream.OnProcess());

    // Pairs are (type, expected value). Types 4 to 7 do not follow the stats array order: type 5
    // reads dexterity (13) and type 6 reads vitality (12). Types 1, 13 and 17 have no integer form
    // and read 0.
    const std::pair<uint32_t, uint32_t> integers[] = {
        {0, 0x01020304},  {2, 3},      {3, 250},  {4, 11}, {5, 13},      {6, 12},      {7, 14}, {8, 70000}, {9, 0xBEEF},
        {10, 0x0A02A8C0}, {11, 13000}, {12, 102}, {14, 1}, {15, 0x1234}, {16, 0x4321}, {1, 0},  {13, 0},    {17, 0},
    };
    for (const auto& [type, value] : integers) {
        SCOPED_TRACE(type);
        EXPECT_EQ(stream.GetAccountCharacterSlotDataInteger(2, type), value);
        EXPECT_EQ(stream.GetAccountCharacterSlotDataInteger(5, type), 0u);
    }
    EXPECT_EQ(std::string(stream.GetAccountCharacterSlotDataString(2, 1)), std::string(24, 'N'));
    EXPECT_STREQ(stream.GetAccountCharacterSlotDataString(2, 13), "G2");
    EXPECT_STREQ(stream.GetAccountCharacterSlotDataString(2, 0), "");
    EXPECT_STREQ(stream.GetAccountCharacterSlotDataString(5, 1), "");
    // The address text twice: the same text, the stored address unchanged.
    const std::string first = stream.GetAccountCharacterSlotDataString(2, 10);
    EXPECT_EQ(first, "192.168.2.10");
    EXPECT_EQ(stream.GetAccountCharacterSlotDataString(2, 10), first);
    EXPECT_EQ(stream.GetAccountCharacterSlotDataInteger(2, 10), 0x0A02A8C0u);
}

// The in-memory files are registered for each test's lifetime. They are declared before the
// registration that uses them, so they are constructed first.
class LocaleLoaderTest : public ::testing::Test {
protected:
    void Add(const std::string& name, const std::vector<uint8_t>& bytes) { m_files.Add(name, bytes); }

    testsupport::MemoryInstallationFiles m_files;
    testsupport::ScopedInstallationFiles m_registered{m_files};
    CVaskPackManager m_packs;
    TestNetworkStream m_stream;
};

TEST_F(LocaleLoaderTest, ConvertTableSizesAndEmpires) {
    // 4752 bytes are 26 upper, 26 lower and 4700 character entries. Each byte is i*7, so
    // neighbouring positions differ.
    std::vector<uint8_t> table(4752);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7);
    Add("locale/x/full.cvt", table);
    Add("locale/x/short.cvt", std::vector<uint8_t>(table.begin(), table.end() - 1));
    // Empires 0 and 4 are refused, as are a table one byte short and a missing file. None of these
    // refusals writes to empire 1's table.
    for (uint32_t empire : {0u, 4u}) EXPECT_FALSE(m_stream.LoadConvertTable(empire, "locale/x/full.cvt"));
    EXPECT_FALSE(m_stream.LoadConvertTable(1, "locale/x/short.cvt"));
    EXPECT_FALSE(m_stream.LoadConvertTable(1, "locale/x/missing.cvt"));
    EXPECT_EQ(m_stream.GetEmpireLanguage(1)->upper[0], 0);
    ASSERT_TRUE(m_stream.LoadConvertTable(2, "locale/x/full.cvt"));
    const CPythonNetworkStream::SEmpireLanguage* language = m_stream.GetEmpireLanguage(2);
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->upper[25], table[25]);
    // The lower table starts right after the 26 upper bytes, and the characters start at byte 52.
    EXPECT_EQ(language->lower[0], table[26]);
    EXPECT_EQ(language->characters[0], table[52]);
    EXPECT_EQ(language->characters[4699], table[4751]);
    EXPECT_EQ(language->characters[4700], 0);  // the rest of the table keeps its contents
    EXPECT_EQ(m_stream.GetEmpireLanguage(1)->upper[25], 0);
    // Only empires 1 to 3 have a language entry.
    EXPECT_EQ(m_stream.GetEmpireLanguage(4), nullptr);
}

TEST_F(LocaleLoaderTest, InsultList) {
    // Lines may end in CRLF or LF. Both words load, with no line-end characters left on them.
    const std::string words = "fool\r\nknave\n";
    Add("locale/x/insult.txt", std::vector<uint8_t>(words.begin(), words.end()));
    EXPECT_FALSE(m_stream.LoadInsultList("locale/x/none.txt"));
    ASSERT_TRUE(m_stream.LoadInsultList("locale/x/insult.txt"));
    char text[] = "you knave";
    // The length excludes the terminating zero.
    EXPECT_TRUE(m_stream.GetInsultChecker().IsInsultIn(text, sizeof text - 1));
    ASSERT_TRUE(m_stream.LoadInsultList("locale/x/insult.txt"));  // the list is replaced, not grown
    EXPECT_EQ(m_stream.GetInsultChecker().GetInsultCount(), 2u);
}

}  // namespace
