/*
 * Tests os::StartProgram, which runs a program from an already open file with the given arguments
 * inside a held folder, and os::WaitForProgram, which collects it and reports its exit code. The
 * fixture opens the shell and holds a fresh temporary folder. The tests check the child's folder
 * and arguments, a descriptor it must not inherit, and exit codes from signals. They also check
 * the errno for programs or folders that cannot be used.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/os/ChildProcess.h"
#include "platform/os/File.h"
#include "platform/os/HeldFolder.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The system's shell, opened as a file, and a fresh folder held open.
class ChildProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // canonical resolves /bin/sh to the real file in case it is a link.
        ASSERT_TRUE(shell.Open(fs::canonical("/bin/sh"), os::FileAccess::Read, os::FileCreation::OpenExisting));
        ASSERT_TRUE(held.Open(folder.Path()));
    }

    testsupport::TempFolder folder;
    os::File shell;
    os::HeldFolder held;
};

TEST_F(ChildProcessTest, StartsTheOpenFileInTheHeldFolderAndWaits) {
    // A descriptor the caller did not mark close-on-exec still does not reach the program.
    const int inheritable = open("/dev/null", O_RDONLY);
    ASSERT_GE(inheritable, 3);
    // /dev/fd/N exists in the child only if descriptor N reached it, so the file "inherited"
    // appears only then.
    const std::string script = "pwd > where; echo \"$0|$1\" > arguments; test -e /dev/fd/" +
                               std::to_string(inheritable) + " && echo yes > inherited; sleep 0.2; exit 7";
    const int child = os::StartProgram(shell, {"name", "-c", script, "first"}, held);
    close(inheritable);
    ASSERT_GT(child, 0) << errno;
    int exitCode = -1;
    ASSERT_TRUE(os::WaitForProgram(child, exitCode));
    EXPECT_EQ(exitCode, 7);
    EXPECT_EQ(folder.Read("where"), folder.Path() + "\n");
    EXPECT_EQ(folder.Read("arguments"), "first|\n");  // $0 of "sh -c" is the argument after the script
    EXPECT_FALSE(folder.Exists("inherited"));
    EXPECT_FALSE(os::WaitForProgram(child, exitCode));  // already collected
}

TEST_F(ChildProcessTest, ASignalEndingTheProgramIsReported) {
    const int child = os::StartProgram(shell, {"sh", "-c", "kill -TERM $$"}, held);
    ASSERT_GT(child, 0);
    int exitCode = -1;
    ASSERT_TRUE(os::WaitForProgram(child, exitCode));
    // The shell killing itself with SIGTERM (15) is reported as 128 + 15 = 143.
    EXPECT_EQ(exitCode, 128 + SIGTERM);
}

TEST_F(ChildProcessTest, AProgramThatCannotRunIsReportedAndLeavesNoProcess) {
    ASSERT_TRUE(folder.Write("plain",
                             "\x7f"
                             "ELF but not executable",
                             0644));
    ASSERT_TRUE(folder.Write("garbage", "neither ELF nor a script", 0755));
    struct Case {
        const char* name;
        int error;
    };
    // A file without execute permission fails with EACCES; an executable file that is neither ELF
    // nor a script fails with ENOEXEC.
    for (const Case c : {Case{"plain", EACCES}, Case{"garbage", ENOEXEC}}) {
        os::File program;
        ASSERT_TRUE(program.Open(folder / c.name, os::FileAccess::Read, os::FileCreation::OpenExisting));
        errno = 0;
        EXPECT_EQ(os::StartProgram(program, {c.name}, held), -1) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
    os::File closed;
    os::HeldFolder closedFolder;
    EXPECT_EQ(os::StartProgram(closed, {"x"}, held), -1);
    EXPECT_EQ(os::StartProgram(shell, {"x"}, closedFolder), -1);
    // An empty argument list is refused, like a closed file or a closed folder.
    EXPECT_EQ(os::StartProgram(shell, {}, held), -1);
    // Every child that failed was collected.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ChildProcessTest, AFolderThatCannotBeEnteredIsReported) {
    if (geteuid() == 0) GTEST_SKIP() << "root enters any folder";
    ASSERT_TRUE(folder.Write("locked/x", "x"));
    os::HeldFolder locked;
    ASSERT_TRUE(locked.Open(folder / "locked"));
    // The folder is held open before it is locked, so the hold succeeds and only the child's entry
    // into it fails.
    ASSERT_EQ(chmod((folder / "locked").c_str(), 0), 0);
    errno = 0;
    const int child = os::StartProgram(shell, {"sh", "-c", "exit 0"}, locked);
    // The mode is put back straight after the start, before any check.
    chmod((folder / "locked").c_str(), 0755);
    EXPECT_EQ(child, -1);
    EXPECT_EQ(errno, EACCES);
}

}  // namespace
