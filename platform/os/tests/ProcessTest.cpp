#include "platform/os/Process.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "tests/support/TempFolder.h"

namespace {

TEST(ProcessTest, CurrentFolderIsSetAndRead) {
    testsupport::TempFolder folder;
    testsupport::ScopedCurrentFolder restore("/");
    ASSERT_TRUE(os::SetCurrentFolder(folder.Path()));
    EXPECT_EQ(os::GetCurrentFolder(), folder.Path());
    EXPECT_FALSE(os::SetCurrentFolder(folder / "missing"));
    EXPECT_EQ(os::GetCurrentFolder(), folder.Path());
}

TEST(ProcessTest, OpenFileLimitRisesToTheHardLimit) {
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit lowered = saved;
    lowered.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_TRUE(os::RaiseOpenFileLimit());
    struct rlimit raised;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &raised), 0);
    EXPECT_EQ(raised.rlim_cur, saved.rlim_max);
    setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace
