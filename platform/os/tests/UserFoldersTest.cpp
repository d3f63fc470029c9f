// The documents folder follows the desktop's user-dirs file and falls back to ~/Documents;
// folders are made with their parents.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/os/UserFolders.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::ScopedEnvironment;

// HOME and XDG_CONFIG_HOME point into a temporary folder, so only the user-dirs file written by
// each case is read. Each expectation is the documents folder that file should give, with
// ~/Documents as the fallback.
TEST(UserFoldersTest, TheDocumentsFolderComesFromTheUserDirsFile) {
    testsupport::TempFolder home;
    ScopedEnvironment homeVariable("HOME", home.Path());
    ScopedEnvironment config("XDG_CONFIG_HOME", home / "config");
    struct Case {
        const char* file;  // null: no user-dirs file
        std::string expected;
    };
    const Case cases[] = {
        {nullptr, home / "Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home / "Dokumente"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "/srv/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home / "Documents"},    // disabled: the home itself
        {"XDG_DOCUMENTS_DIR=\"relative\"\n", home / "Documents"},  // not a path the desktop writes
        {"XDG_DOCUMENTS_DIR=\"$HOME/unterminated\n", home / "Documents"},
    };
    // The previous case's file is removed first, so every case sees only its own file or none; the
    // removal failing when there is no file does not matter.
    for (const Case& c : cases) {
        std::remove((home / "config/user-dirs.dirs").c_str());
        if (c.file) {
            ASSERT_TRUE(home.Write("config/user-dirs.dirs", c.file));
        }
        EXPECT_EQ(os::GetDocumentsFolder(), c.expected) << (c.file ? c.file : "(none)");
    }
}

TEST(UserFoldersTest, CreateFoldersMakesParentsAndRefusesFiles) {
    testsupport::TempFolder root;
    // Three folder levels that do not exist yet come from one call.
    EXPECT_TRUE(os::CreateFolders(root / "a/b/TORVA2"));
    struct stat info {};
    ASSERT_EQ(stat((root / "a/b/TORVA2").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // A folder that already exists counts as success.
    EXPECT_TRUE(os::CreateFolders(root / "a/b/TORVA2"));  // already there
    ASSERT_TRUE(root.Write("file", "x"));
    // A file in the way fails both as the target and as the parent of the target, and an empty
    // path fails too.
    EXPECT_FALSE(os::CreateFolders(root / "file"));
    EXPECT_FALSE(os::CreateFolders(root / "file/below"));
    EXPECT_FALSE(os::CreateFolders(""));
}

}  // namespace
