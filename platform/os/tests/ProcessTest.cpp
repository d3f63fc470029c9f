/*
 * Tests the os process helpers: the current folder, the open-file limit, the usable core count
 * under CPU affinity, and the pause that waits for Enter. The limit and affinity tests change
 * settings of the whole process and set them back before they end. The pause test tells the two
 * cases apart with a pipe, which is no terminal, and a pseudo-terminal pair from openpty, whose
 * master side plays the user typing and reads what was shown.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sched.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include "platform/os/Process.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(ProcessTest, CurrentFolderIsSetAndRead) {
    testsupport::TempFolder folder;
    testsupport::ScopedCurrentFolder restore("/");
    ASSERT_TRUE(os::SetCurrentFolder(folder.Path()));
    EXPECT_EQ(os::GetCurrentFolder(), folder.Path());
    // A folder that does not exist makes the change fail, and the check after it shows the earlier
    // current folder is kept.
    EXPECT_FALSE(os::SetCurrentFolder(folder / "missing"));
    EXPECT_EQ(os::GetCurrentFolder(), folder.Path());
}

TEST(ProcessTest, OpenFileLimitRisesToTheHardLimit) {
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit lowered = saved;
    // The soft limit is brought down to 256 so that raising it to the hard limit makes a visible
    // change.
    lowered.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_TRUE(os::RaiseOpenFileLimit());
    struct rlimit raised;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &raised), 0);
    EXPECT_EQ(raised.rlim_cur, saved.rlim_max);
    // Puts back the soft and hard limits the process started with; the result is not checked.
    setrlimit(RLIMIT_NOFILE, &saved);
}

TEST(ProcessTest, UsableCoresFollowTheAffinity) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
    // The count must equal the number of cores set in the process's own affinity mask, not the
    // number of cores in the machine.
    EXPECT_EQ(os::GetUsableCoreCount(), static_cast<unsigned>(CPU_COUNT(&saved)));
    // The lowest core in the mask; the scan ends because the mask of a running process holds at
    // least one core.
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // With the process pinned to that one core, the usable count must drop to 1.
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(os::GetUsableCoreCount(), 1u);
    sched_setaffinity(0, sizeof(saved), &saved);
}

TEST(ProcessTest, PauseWaitsForALineOnlyOnATerminal) {
    // A pipe is no terminal: nothing is read from it.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // These two bytes stay in the pipe: the read below gets both back, which shows the pause took
    // nothing from a non-terminal.
    ASSERT_EQ(write(pipeEnds[1], "x\n", 2), 2);
    EXPECT_FALSE(os::PauseOnTerminal(pipeEnds[0], pipeEnds[1]));
    char left[2];
    EXPECT_EQ(read(pipeEnds[0], left, 2), 2);
    close(pipeEnds[0]);
    close(pipeEnds[1]);

    // A terminal: the prompt is shown and one line is taken, the next stays.
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    struct termios settings;
    ASSERT_EQ(tcgetattr(terminal, &settings), 0);
    // Echo is turned off so that the master side reads only what PauseOnTerminal writes, not the
    // typed lines echoed back.
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &settings), 0);
    // Two lines are typed ahead: the pause should take "go\n" and leave "next\n" for the read
    // below.
    ASSERT_EQ(write(master, "go\nnext\n", 8), 8);
    EXPECT_TRUE(os::PauseOnTerminal(terminal, terminal));
    char shown[256] = {};
    const ssize_t count = read(master, shown, sizeof(shown) - 1);
    ASSERT_GT(count, 0);
    EXPECT_NE(std::string(shown, static_cast<size_t>(count)).find("Press Enter to continue"), std::string::npos);
    // Non-blocking, so the read returns what is left in the terminal at once instead of waiting
    // for more input.
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    char rest[16] = {};
    // "next\n" is 5 bytes, so exactly one line was taken by the pause.
    EXPECT_EQ(read(terminal, rest, sizeof(rest)), 5);
    EXPECT_EQ(std::string(rest, 5), "next\n");
    close(master);
    close(terminal);
}

}  // namespace
