/*
 * Tests the installation-file gatekeepers. CAllowListInstallationFiles accepts only names given to
 * Allow that resolve below its folder. CDevelopmentInstallationFiles accepts any path below its
 * folder and logs that verification is off. The free functions IsLooseFileAllowed and
 * OpenInstallationFile refuse everything while no implementation is registered and defer to the
 * one set with SetInstallationFiles otherwise. Each allow check is paired with an open, so the two
 * must agree.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/base/FolderInstallationFiles.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/TempFolder.h"

namespace {

// Returns "<unreadable>" when the size or the read fails. An empty file skips the read and gives
// an empty string.
std::string ReadAll(const os::File& file) {
    uint64_t size = 0;
    if (!file.GetSize(size)) return "<unreadable>";
    std::string text(size, '\0');
    if (size > 0 && !file.ReadAt(text.data(), size, 0)) return "<unreadable>";
    return text;
}

TEST(FolderInstallationFilesTest, AllowListAllowsExactlyItsNamesBelowTheFolder) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("client/pack/root.velmarix", "root"));
    ASSERT_TRUE(folder.Write("client/pack/other.velmarix", "other"));
    // This lands outside.txt beside "client", in the temporary root.
    ASSERT_TRUE(folder.Write("client/../outside.txt", "outside"));
    const std::string client = folder / "client";
    // The current folder becomes client, so the "." given below and the relative cases resolve
    // there.
    testsupport::ScopedCurrentFolder current(client);
    CAllowListInstallationFiles files(".");
    files.Allow("Pack\\Root.Velmarix");
    files.Allow("../outside.txt");  // never below the folder

    struct Case {
        std::string path;
        bool allowed;
    };
    // Case and separators do not matter, and ".." is resolved first. "../client/..." leaves and
    // re-enters the folder and is still allowed, while "/pack/..." is absolute and not below it.
    const Case cases[] = {
        {"pack/root.velmarix", true},
        {"PACK\\ROOT.VELMARIX", true},
        {"./pack/../pack/root.velmarix", true},
        {client + "/pack/root.velmarix", true},
        {folder.Path() + "/client/pack/root.velmarix", true},
        {"pack/other.velmarix", false},
        {"../outside.txt", false},
        {"../client/pack/root.velmarix", true},
        {"pack", false},
        {".", false},
        {"", false},
        {"/pack/root.velmarix", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files.IsLooseFileAllowed(c.path.c_str()), c.allowed) << c.path;
        EXPECT_EQ(files.OpenInstallationFile(c.path.c_str()).IsOpen(), c.allowed) << c.path;
    }
    EXPECT_FALSE(files.IsLooseFileAllowed(nullptr));
    EXPECT_EQ(ReadAll(files.OpenInstallationFile("Pack/Root.velmarix")), "root");
    // The folder comes back as client's full path, not the "." that was passed in.
    EXPECT_EQ(files.GetVerifiedClientFolder(), client);
}

TEST(FolderInstallationFilesTest, DevelopmentModeAllowsEverythingBelowTheFolderAndSaysSo) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("client/any/file.txt", "any"));
    ASSERT_TRUE(folder.Write("elsewhere.txt", "elsewhere"));
    testsupport::ErrorStreamCapture errors;
    CDevelopmentInstallationFiles files(folder / "client");
    EXPECT_NE(errors.Text().find("installation verification is OFF"), std::string::npos);

    EXPECT_TRUE(files.IsLooseFileAllowed((folder / "client/Any/File.txt").c_str()));
    EXPECT_EQ(ReadAll(files.OpenInstallationFile((folder / "client/any/file.txt").c_str())), "any");
    // A missing file below the folder is allowed, but opening it still fails.
    EXPECT_TRUE(files.IsLooseFileAllowed((folder / "client/missing.txt").c_str()));
    EXPECT_FALSE(files.OpenInstallationFile((folder / "client/missing.txt").c_str()).IsOpen());
    EXPECT_FALSE(files.IsLooseFileAllowed((folder / "elsewhere.txt").c_str()));
    EXPECT_FALSE(files.IsLooseFileAllowed((folder / "client/../elsewhere.txt").c_str()));
    EXPECT_FALSE(files.OpenInstallationFile((folder / "elsewhere.txt").c_str()).IsOpen());
}

TEST(FolderInstallationFilesTest, NothingIsAllowedUntilAnImplementationIsRegistered) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("a.txt", "a"));
    // The registration is global state, so the previous one is saved here and restored at the end
    // for other tests.
    const IInstallationFiles* previous = GetInstallationFiles();
    SetInstallationFiles(nullptr);
    EXPECT_FALSE(IsLooseFileAllowed((folder / "a.txt").c_str()));
    EXPECT_FALSE(OpenInstallationFile((folder / "a.txt").c_str()).IsOpen());
    CAllowListInstallationFiles files(folder.Path());
    files.Allow("a.txt");
    SetInstallationFiles(&files);
    EXPECT_TRUE(IsLooseFileAllowed((folder / "a.txt").c_str()));
    EXPECT_TRUE(OpenInstallationFile((folder / "a.txt").c_str()).IsOpen());
    SetInstallationFiles(previous);
}

}  // namespace
