// Sound scripts: loading entries from a group file and turning their times into frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/base/TextFileLoader.h"
#include "engine/sound/SoundScript.h"
#include "tests/support/PackedFiles.h"

namespace {

// Builds entries whose keys have at least two digits, with time i.25 and a quoted name: for i = 7
// the line is sounddata07 7.25 "s7.wav", and for i = 100 the key grows to sounddata100.
std::string Entries(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "sounddata%02d %d.25 \"s%d.wav\"\n", i, i, i);
        text += line;
    }
    return text;
}

// Each script isolates one case; two.mss also shows that the count key is read without regard to
// case and that names are read both quoted and bare.
const testsupport::PackedFiles::TEntries kScripts = {
    {"sound/empty.mss", "sounddatacount 0\n"},
    {"sound/two.mss", "SoundDataCount 2\nsounddata00 0.5 \"effect/hit.wav\"\nsounddata01 1.0 swing.wav\n"},
    {"sound/three-values.mss", "sounddatacount 2\nsounddata00 0.5 a.wav\nsounddata01 1.0 b.wav extra\n"},
    {"sound/one-value.mss", "sounddatacount 1\nsounddata00 a.wav\n"},
    {"sound/gap.mss", "sounddatacount 2\nsounddata00 0.5 a.wav\nsounddata02 1.0 b.wav\n"},
    {"sound/no-count.mss", "sounddata00 0.5 a.wav\n"},
    {"sound/huge.mss", "sounddatacount 4294967295\nsounddata00 0.5 a.wav\n"},
    {"sound/negative.mss", "sounddatacount -1\nsounddata00 0.5 a.wav\n"},
    {"sound/more-than-keys.mss", "sounddatacount 4\nsounddata00 0.5 a.wav\nsounddata01 0.5 b.wav\n"},
    {"sound/hundred-one.mss", "sounddatacount 101\n" + Entries(0, 101)},
};

class SoundScriptTest : public ::testing::Test {
protected:
    // Destroys the text file loader after each test so that no loader state carries over.
    void TearDown() override { CTextFileLoader::DestroySystem(); }
    testsupport::PackedFiles packs{kScripts};
};

TEST_F(SoundScriptTest, LoadsEntriesInScriptOrderWithThePrefix) {
    TSoundDataVector entries;
    // The prefix is joined in front of each name exactly as given; the next load, without a
    // prefix, keeps the names unchanged.
    ASSERT_TRUE(LoadSoundDataScript("sound/two.mss", entries, "sound/"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FLOAT_EQ(entries[0].time, 0.5f);
    EXPECT_EQ(entries[0].soundFileName, "sound/effect/hit.wav");
    EXPECT_FLOAT_EQ(entries[1].time, 1.0f);
    EXPECT_EQ(entries[1].soundFileName, "sound/swing.wav");

    ASSERT_TRUE(LoadSoundDataScript("sound/two.mss", entries));
    EXPECT_EQ(entries[0].soundFileName, "effect/hit.wav");

    // Loading an empty script leaves the vector empty, so a load replaces earlier entries rather
    // than adding to them.
    ASSERT_TRUE(LoadSoundDataScript("sound/empty.mss", entries));
    EXPECT_TRUE(entries.empty());

    // Past sounddata99 the keys have three digits.
    ASSERT_TRUE(LoadSoundDataScript("sound/hundred-one.mss", entries));
    ASSERT_EQ(entries.size(), 101u);
    EXPECT_EQ(entries[100].soundFileName, "s100.wav");
    EXPECT_FLOAT_EQ(entries[100].time, 100.25f);
}

// The list is already sized to the count when the bad entry is reached: the entry before it is
// filled, and the failing one stays default with an empty name.
TEST_F(SoundScriptTest, ABadEntryFailsTheScriptAfterTheEntriesBeforeIt) {
    for (const char* name : {"sound/three-values.mss", "sound/gap.mss"}) {
        TSoundDataVector entries;
        EXPECT_FALSE(LoadSoundDataScript(name, entries)) << name;
        ASSERT_EQ(entries.size(), 2u) << name;
        EXPECT_EQ(entries[0].soundFileName, "a.wav") << name;
        EXPECT_TRUE(entries[1].soundFileName.empty()) << name;
    }
    TSoundDataVector entries;
    // An entry with a name but no time also fails.
    EXPECT_FALSE(LoadSoundDataScript("sound/one-value.mss", entries));
}

// Without a count, with a count too large or negative, with a count above the entries present, or
// with no file, the load fails and the caller's vector keeps its one prefilled entry.
TEST_F(SoundScriptTest, ScriptsThatCannotHoldTheirCountFailBeforeTheListIsSized) {
    for (const char* name : {"sound/no-count.mss", "sound/huge.mss", "sound/negative.mss", "sound/more-than-keys.mss",
                             "sound/missing.mss"}) {
        TSoundDataVector entries(1, SSoundDataEntry{7.0f, 0, "kept.wav"});
        EXPECT_FALSE(LoadSoundDataScript(name, entries)) << name;
        ASSERT_EQ(entries.size(), 1u) << name;
        EXPECT_EQ(entries[0].soundFileName, "kept.wav") << name;
    }
}

TEST_F(SoundScriptTest, TimesBecomeFramesAtSixtyASecond) {
    struct Case {
        float seconds;
        uint32_t frame;
    };
    // Expected frames are seconds times 60, less one, floored at 0: 0.5 gives 30 - 1 = 29;
    // negative and NaN times give 0, and a time too large for 32 bits gives UINT32_MAX.
    const Case cases[] = {
        {0.0f, 0}, {0.5f, 29}, {1.0f, 59}, {2.0f, 119}, {-1.5f, 0}, {1e30f, UINT32_MAX}, {NAN, 0},
    };
    TSoundDataVector loaded;
    for (const Case& c : cases) loaded.push_back({c.seconds, 0, "x.wav"});
    TSoundDataVector converted;
    ConvertSoundDataToFrames(loaded, converted);
    ASSERT_EQ(converted.size(), loaded.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(converted[i].frame, cases[i].frame) << cases[i].seconds;
        EXPECT_EQ(converted[i].soundFileName, "x.wav");
    }

    // An empty list leaves the converted one as it was.
    ConvertSoundDataToFrames({}, converted);
    EXPECT_EQ(converted.size(), loaded.size());
}

}  // namespace
