/*
 * Forks children that install the crash handler and then crash, and inspects from the parent both
 * the report file and whether the reporter program was started. The reporter is a shell script
 * named errorlog in a temporary folder. It proves it ran by writing a marker file, which the
 * parent polls for because it may start after the child has died. The cases are a segmentation
 * fault, a stack overflow, and a report that cannot be written.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>

#include "platform/os/Clock.h"
#include "platform/os/CrashHandler.h"
#include "platform/os/Process.h"
#include "tests/support/TempFolder.h"

namespace {

// Kept out of line so the faulting frame is a function of this test program.
// The faulting address comes from a variable so the compiler cannot see it.
volatile uintptr_t g_badAddress = 16;
__attribute__((noinline)) void WriteToBadAddress() { *reinterpret_cast<volatile int*>(g_badAddress) = 1; }

// Far larger than any stack allows, so Recurse overflows before the limit is reached. Being
// volatile, the check cannot be folded away.
volatile int g_recursionLimit = 1 << 30;

__attribute__((noinline)) int Recurse(int depth) {
    if (depth > g_recursionLimit) return 0;
    // pad[0] is read after the recursive call returns, so each frame keeps its kilobyte live and
    // is no tail call; stack use grows with depth until it overflows.
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + pad[0];
}

// Returns the child's wait status. Exit codes 90 to 92 mark setup failures or a crash that never
// happened, so WIFSIGNALED separates them from a real crash.
int RunCrashingChild(const testsupport::TempFolder& folder, void (*crash)()) {
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.Path().c_str()) != 0) _exit(90);
        // The report name is relative, so the chdir above puts the report in the test folder.
        os::CrashHandlerSettings settings{"ErrorLog.txt", folder / "errorlog"};
        if (!os::InstallCrashHandler(settings)) _exit(91);
        crash();
        _exit(92);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

bool WaitForFile(const testsupport::TempFolder& folder, const std::string& name) {
    // Polls up to 500 times at 10 ms, about five seconds, since the reporter runs on its own.
    for (int i = 0; i < 500 && !folder.Exists(name); ++i) os::SleepMilliseconds(10);
    return folder.Exists(name);
}

TEST(CrashHandlerTest, SegmentationFaultWritesTheReportAndStartsTheReporter) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("errorlog", "#!/bin/sh\necho started > reporter-ran\n", 0755));

    const int status = RunCrashingChild(folder, [] { WriteToBadAddress(); });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    const std::string report = folder.Read("ErrorLog.txt");
    EXPECT_NE(report.find("Module Name: " + os::GetProgramPath() + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Time Stamp: 0x"), std::string::npos);
    // 0x0000000b is 11, the signal number of SIGSEGV on Linux.
    EXPECT_NE(report.find("Exception Type: 0x0000000b\n"), std::string::npos);
    // The address of g_badAddress, 16, printed as sixteen hex digits.
    EXPECT_NE(report.find("address 0x0000000000000010"), std::string::npos);
    for (const char* reg : {"rax: 0x", "\trbx: 0x", "rbp: 0x", "\trsp: 0x", "rip: 0x"}) {
        EXPECT_NE(report.find(reg), std::string::npos) << reg;
    }
    // The first frame is the faulting instruction, inside this test program.
    const size_t frames = report.find("\n\n", report.find("rip: 0x"));
    ASSERT_NE(frames, std::string::npos);
    // The first frame is the line right after the blank line that follows the registers.
    const std::string firstFrame = report.substr(frames + 2, report.find('\n', frames + 2) - frames - 2);
    EXPECT_EQ(firstFrame.rfind("0x", 0), 0u) << firstFrame;
    EXPECT_NE(firstFrame.find("\t" + os::GetProgramPath()), std::string::npos) << firstFrame;

    EXPECT_TRUE(WaitForFile(folder, "reporter-ran"));
}

TEST(CrashHandlerTest, StackOverflowIsReportedWithAtMost512Frames) {
    testsupport::TempFolder folder;
    const int status = RunCrashingChild(folder, [] { Recurse(0); });
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string report = folder.Read("ErrorLog.txt");
    ASSERT_NE(report.find("Exception Type: 0x0000000b\n"), std::string::npos) << report.substr(0, 400);
    const size_t frames = report.find("\n\n", report.find("rip: 0x")) + 2;
    int frameLines = 0;
    // Counts the frame lines from the first frame up to the next blank line or the end of the
    // report.
    for (size_t at = frames; at < report.size() && report[at] != '\n'; at = report.find('\n', at) + 1) ++frameLines;
    EXPECT_GE(frameLines, 1);
    EXPECT_LE(frameLines, 512);
}

TEST(CrashHandlerTest, UnwritableReportStartsNoReporter) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("errorlog", "#!/bin/sh\necho started > reporter-ran\n", 0755));
    // A file inside ErrorLog.txt makes that name a folder, so the report cannot be created there.
    ASSERT_TRUE(folder.Write("ErrorLog.txt/blocker", ""));  // a folder where the report would go

    const int status = RunCrashingChild(folder, [] { raise(SIGFPE); });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGFPE);
    // Gives a reporter that was wrongly started time to leave its marker before its absence is
    // checked.
    os::SleepMilliseconds(200);
    EXPECT_FALSE(folder.Exists("reporter-ran"));
}

}  // namespace
