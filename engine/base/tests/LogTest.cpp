/*
 * Checks the logging functions against a temporary file set as the error stream, with the
 * millisecond and local-time sources replaced so every stamp is fixed. The CTimer is created while
 * the millisecond source reads 1000, and the source is switched before any trace, so every trace
 * sees 123456 ms of application time. TearDown detaches and closes the stream, then restores the
 * real sources, the message box hook and the log level. The general log files are opened only in a
 * forked child, because opening them moves the process error stream.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "platform/os/Clock.h"
#include "platform/os/MessageBox.h"
#include "tests/support/TempFolder.h"

namespace {

// Error lines go to a temporary stream with a fixed wall time (3 March, 14:07) and an
// application clock of 123456 ms.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::SetMillisecondSource([] { return 1000u; });
        // The timer takes its start from the source as it reads now, which is why the source
        // changes only after construction.
        m_timer = new CTimer;  // the application clock starts at 1000
        os::SetMillisecondSource([] { return 1000u + 123456u; });
        os::SetLocalTimeSource([] { return os::LocalTime{2026, 3, 3, 14, 7, 59}; });
        m_stream = std::tmpfile();
        SetErrorStream(m_stream);
    }
    void TearDown() override {
        // Detached before the close, so no trace can reach a closed FILE.
        SetErrorStream(nullptr);
        std::fclose(m_stream);
        delete m_timer;
        os::SetMillisecondSource({});
        os::SetLocalTimeSource({});
        os::SetMessageBoxHook({});
        SetLogLevel(0);
    }
    // Reads what reached the stream without moving the write position.
    std::string Written() const {
        std::string text;
        const long end = std::ftell(m_stream);
        // Reading starts from the beginning; the seek back to the end makes later traces append
        // instead of overwriting what was read.
        std::rewind(m_stream);
        for (int c; (c = std::fgetc(m_stream)) != EOF;) text.push_back(static_cast<char>(c));
        std::fseek(m_stream, end, SEEK_SET);
        return text;
    }
    FILE* m_stream = nullptr;
    CTimer* m_timer = nullptr;
};

TEST_F(LogTest, ErrorLineCarriesTheStampAndIsFlushedAtOnce) {
    TraceError("x=%d", 5);
    // Month, day, hour and minute come from the wall time, but seconds and milliseconds come from
    // the application clock: 123456 ms is 2 min 3.456 s, giving 03456, not the wall time's 59
    // seconds.
    EXPECT_EQ(Written(), "0303 14:07:03456 :: x=5\n");
}

TEST_F(LogTest, OverlongErrorTextIsCut) {
    const std::string huge(5000, 'a');
    TraceError("%s", huge.c_str());
    const std::string line = Written();
    // The message part is cut to 1016 characters, and the newline is still written after it.
    EXPECT_EQ(line, "0303 14:07:03456 :: " + std::string(1016, 'a') + "\n");
}

TEST_F(LogTest, GeneralTracesWriteNothingWhileTheGeneralLogIsClosed) {
    testsupport::TempFolder folder;
    testsupport::ScopedCurrentFolder inside(folder.Path());
    SetLogLevel(1);
    Trace("a");
    Tracen("b");
    TraceFormat("%d", 1);
    TracenFormat("%d", 2);
    TraceLevel(5, "c");
    TraceLevelFormat(5, "%d", 3);
    // Even level 5 traces create no log.txt while the log is not open, and none of them falls back
    // to the error stream.
    EXPECT_FALSE(folder.Exists("log.txt"));
    EXPECT_EQ(Written(), "");
}

TEST_F(LogTest, OpenedGeneralLogFiltersByLevelAndErrorsReachBothFiles) {
    // Opening the log files moves the process error stream, so this runs in a child.
    testsupport::TempFolder folder;
    const pid_t child = fork();
    if (child == 0) {
        // The child drops the parent's temporary stream, so its output goes only to the files it
        // opens.
        SetErrorStream(nullptr);
        // _exit leaves the child without running the parent's test teardown; code 2 marks a failed
        // chdir.
        if (chdir(folder.Path().c_str()) != 0) _exit(2);
        OpenLogFiles(true);
        SetLogLevel(1);
        // With level 1, a level-0 trace is dropped and traces at level 1 or above are kept.
        TraceLevel(0, "dropped");
        TraceLevel(1, "kept");
        TraceLevelFormat(0, "dropped %d", 1);
        TraceLevelFormat(2, "n=%d", 4);
        TraceError("e");
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string stamp = "0303 14:07:03456 :: ";
    // The error also lands in log.txt, tagged SYSERR.
    EXPECT_EQ(folder.Read("log.txt"), stamp + "kept" + stamp + "\n" + stamp + "n=4\n" + stamp + "SYSERR: e\n");
    EXPECT_EQ(folder.Read("syserr.txt"), stamp + "e\n");
}

TEST_F(LogTest, LogBoxUsesTheDefaultCaptionAndNoOwner) {
    std::string seenText, seenCaption;
    void* seenOwner = reinterpret_cast<void*>(1);
    os::SetMessageBoxHook([&](const char* text, const char* caption, void* owner) {
        seenText = text;
        seenCaption = caption;
        seenOwner = owner;
        return true;
    });
    LogBox("hello");
    EXPECT_EQ(seenText, "hello");
    EXPECT_EQ(seenCaption, "LOG");
    EXPECT_EQ(seenOwner, nullptr);
    // The hook returning true means the box was shown.
    EXPECT_EQ(Written(), "");  // shown, so nothing goes to the error stream

    LogBoxFormat("%s %d", "n", 3);
    EXPECT_EQ(seenText, "n 3");
}

TEST_F(LogTest, LogBoxThatCannotBeShownGoesToTheErrorStream) {
    os::SetMessageBoxHook([](const char*, const char*, void*) { return false; });
    LogBox("disk full", "Lumo - Integridad");
    // A box that cannot be shown writes its caption in brackets, then the text, as a stamped error
    // line.
    EXPECT_EQ(Written(), "0303 14:07:03456 :: [Lumo - Integridad] disk full\n");
}

}  // namespace
