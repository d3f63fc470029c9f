// The whisper renewal from a script: the markers "whisper" sends through the game senders and
// the two name lists it answers from.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/features/PythonWhisper.h"
#include "client/features/PythonWhisperModule.h"
#include "tests/support/RecordingGameSenders.h"
#include "tests/support/ScriptHost.h"

namespace {

// Records each whisper as a name and text pair in call order, so tests can compare the exact
// markers sent.
class CWhisperRecorder final : public testsupport::RecordingGameSenders {
public:
    bool SendWhisperPacket(const char* name, const char* text) override {
        whispers.emplace_back(name, text);
        return false;  // a failed send changes the lists all the same
    }
    std::vector<std::pair<std::string, std::string>> whispers;
};

using Whispers = std::vector<std::pair<std::string, std::string>>;

class WhisperModuleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.IsReady() && host.Run("import whisper\n")); }
    // A call that raises gives no value, shown as "<raised>" so it compares like any other
    // outcome.
    std::string Eval(const char* expression) { return host.Eval(expression).value_or("<raised>"); }

    CPythonWhisper lists;
    CWhisperRecorder senders;
    testsupport::ScriptHost host{initwhisper};
};

// Each Add sends the renewal marker ending in '>', even for a name already on the sent list.
TEST_F(WhisperModuleTest, AddAndRemoveSendTheirMarkersAndKeepTheSentList) {
    EXPECT_EQ(Eval("(whisper.Add('Ana'), whisper.Add('Ana'), whisper.IsSended('Ana'))"), "(None, None, 1)");
    EXPECT_EQ(senders.whispers, (Whispers{{"Ana", "|?whisper_renewal>|"}, {"Ana", "|?whisper_renewal>|"}}));
    lists.RemoveName("Ana", CPythonWhisper::LIST_SENT);
    EXPECT_FALSE(lists.HasName("Ana", CPythonWhisper::LIST_SENT));  // added once only

    senders.whispers.clear();
    // Remove sends the marker ending in '<' and leaves the name off the sent list.
    EXPECT_EQ(Eval("(whisper.Remove('Bo'), whisper.IsSended('Bo'))"), "(None, 0)");
    EXPECT_EQ(senders.whispers, (Whispers{{"Bo", "|?whisper_renewal<|"}}));
}

TEST_F(WhisperModuleTest, CheckNameAnswersFromTheReceivedListOnly) {
    EXPECT_EQ(Eval("whisper.CheckName('Cy')"), "0");
    lists.AddName("Cy", CPythonWhisper::LIST_RECEIVED);
    // CheckName reads only the received list and matches names exactly, so 'cy' does not find
    // 'Cy'.
    EXPECT_EQ(Eval("(whisper.CheckName('Cy'), whisper.IsSended('Cy'), whisper.CheckName('cy'))"), "(1, 0, 0)");
}

TEST_F(WhisperModuleTest, AMissingOrNonStringNameRaises) {
    // Each bad call raises before anything is sent, which the empty recorder confirms after the
    // loop.
    for (const char* call : {"whisper.Add()", "whisper.Remove(3)", "whisper.CheckName()", "whisper.IsSended(None)"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(Eval(call), "<raised>");
    }
    EXPECT_TRUE(senders.whispers.empty());
}

TEST(PythonWhisperTest, ListsKeepOneOfEachNameAndIgnoreOtherIndexes) {
    CPythonWhisper whisper;
    whisper.AddName("Di", 0);
    whisper.AddName("Di", 0);
    // Index 2 is outside the lists, so adding to it stores nothing and asking for it gives false.
    whisper.AddName("Di", 2);
    EXPECT_TRUE(whisper.HasName("Di", 0));
    EXPECT_FALSE(whisper.HasName("Di", 1));
    EXPECT_FALSE(whisper.HasName("Di", 2));
    whisper.RemoveName("Di", 0);
    EXPECT_FALSE(whisper.HasName("Di", 0));
}

}  // namespace
