/*
 * Tests HeldFolder, which holds a descriptor to an opened folder and resolves relative paths
 * beneath it without following symbolic links. Paths must be plain lists of components: links,
 * "..", ".", empty components, leading or trailing slashes and empty paths are all refused.
 * Because the folder is held by descriptor, renaming it leaves the HeldFolder on the original
 * folder. The tests also cover listing with entry kinds, duplicated files, partial reads, making
 * folders, and replacing files without leaving a temporary file behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/os/HeldFolder.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const os::File& file) {
    uint64_t size = 0;
    if (!file.GetSize(size)) return "?";
    std::string bytes(size, '\0');
    // "?" marks a failure, so a failed read never equals the expected contents.
    return file.ReadAt(bytes.data(), bytes.size(), 0) ? bytes : "?";
}

TEST(HeldFolderTest, OpensBeneathWithoutFollowingLinks) {
    testsupport::TempFolder folder;
    folder.Write("a/b/c.txt", "c");
    fs::create_directory_symlink(folder / "a", folder / "link");
    fs::create_directory_symlink(folder / "a/b", folder / "a/blink");
    fs::create_symlink(folder / "a/b/c.txt", folder / "a/b/clink.txt");

    os::HeldFolder root;
    ASSERT_TRUE(root.Open(folder.Path()));
    os::File file;
    EXPECT_TRUE(root.OpenFile("a/b/c.txt", file));
    EXPECT_EQ(ReadAll(file), "c");
    // Each path breaks one rule: a link as a folder or as the file, "..", ".", a doubled slash, a
    // leading slash, an empty path, or a trailing slash.
    for (const char* path : {"link/b/c.txt", "a/blink/c.txt", "a/b/clink.txt", "a/../a/b/c.txt", "./a/b/c.txt",
                             "a//b/c.txt", "/a/b/c.txt", "", "a/b/c.txt/"}) {
        EXPECT_FALSE(root.OpenFile(path, file)) << path;
        // A failed OpenFile leaves the file closed, even though it held a descriptor from the
        // successful call above.
        EXPECT_FALSE(file.IsOpen()) << path;
    }
    os::HeldFolder inner;
    EXPECT_TRUE(inner.OpenBeneath(root, "a/b"));
    EXPECT_TRUE(inner.OpenFile("c.txt", file));
    // OpenBeneath follows the same rules as OpenFile and refuses a regular file as well.
    EXPECT_FALSE(inner.OpenBeneath(root, "link"));
    EXPECT_FALSE(inner.OpenBeneath(root, "a/blink"));
    EXPECT_FALSE(inner.OpenBeneath(root, ".."));
    EXPECT_FALSE(inner.OpenBeneath(root, "a/b/c.txt"));
    // The failed calls leave inner closed, although the earlier OpenBeneath had opened it.
    EXPECT_FALSE(inner.IsOpen());
    EXPECT_TRUE(inner.OpenBeneath(root, ""));  // the folder itself once more
    // The empty path reopens the folder itself as a separate descriptor.
    EXPECT_NE(inner.Descriptor(), root.Descriptor());

    // Open takes a full path and refuses only a link in the last component.
    EXPECT_FALSE(root.Open(folder / "link"));  // the last component is a link
    EXPECT_FALSE(root.Open(folder / "a/b/c.txt"));
    EXPECT_TRUE(root.Open(folder / "link/b"));  // links before the last component are the system's
}

TEST(HeldFolderTest, OnlyRegularFilesOpenAndNothingBlocks) {
    testsupport::TempFolder folder;
    fs::create_directory(folder / "sub");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
    os::HeldFolder root;
    ASSERT_TRUE(root.Open(folder.Path()));
    os::File file;
    EXPECT_FALSE(root.OpenFile("sub", file));
    // A folder is refused with EISDIR, and the FIFO is refused without blocking on a missing
    // writer.
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(root.OpenFile("pipe", file));
    EXPECT_FALSE(root.OpenFile("missing", file));
    EXPECT_EQ(errno, ENOENT);
}

TEST(HeldFolderTest, AHeldFolderStaysTheFolderThatWasOpened) {
    testsupport::TempFolder folder;
    folder.Write("data/old.txt", "old");
    os::HeldFolder root, data;
    ASSERT_TRUE(root.Open(folder.Path()));
    ASSERT_TRUE(data.OpenBeneath(root, "data"));
    // The folder is renamed after it was opened, and a new folder is made at the old name.
    fs::rename(folder / "data", folder / "moved");
    folder.Write("data/new.txt", "new");

    std::vector<os::HeldFolderEntry> entries;
    // List reads the renamed folder through the held descriptor, so the new folder's file is not
    // seen.
    ASSERT_EQ(data.List(entries), os::ListResult::Complete);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "old.txt");
    os::File file;
    EXPECT_TRUE(data.OpenFile("old.txt", file));
    EXPECT_FALSE(data.OpenFile("new.txt", file));
}

TEST(HeldFolderTest, ListsEveryEntryAsItIsSortedByName) {
    testsupport::TempFolder folder;
    folder.Write("b.txt", "b");
    folder.Write("A.txt", "a");
    folder.Write("run", "#!", 0750);
    folder.Write("sub/x", "x");
    fs::create_symlink(folder / "b.txt", folder / "link");
    fs::create_directory_symlink(folder / "sub", folder / "sublink");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
    os::HeldFolder root;
    ASSERT_TRUE(root.Open(folder.Path()));
    std::vector<os::HeldFolderEntry> entries;
    ASSERT_EQ(root.List(entries), os::ListResult::Complete);
    struct Expected {
        const char* name;
        os::EntryKind kind;
        bool executable;
    };
    const Expected expected[] = {
        {"A.txt", os::EntryKind::File, false},   {"b.txt", os::EntryKind::File, false},
        {"link", os::EntryKind::Link, false},    {"pipe", os::EntryKind::Other, false},
        {"run", os::EntryKind::File, true},      {"sub", os::EntryKind::Folder, false},
        {"sublink", os::EntryKind::Link, false},
    };
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].kind, expected[i].kind) << expected[i].name;
        // Links are reported as Link, not as the kind of their target. Only run, written with mode
        // 0750, is executable.
        EXPECT_EQ(entries[i].executable, expected[i].executable) << expected[i].name;
    }
    // Listing twice lists the same: the held descriptor's position never moves.
    std::vector<os::HeldFolderEntry> again;
    ASSERT_EQ(root.List(again), os::ListResult::Complete);
    EXPECT_EQ(again.size(), entries.size());

    os::HeldFolder closed;
    // A folder that was never opened cannot be listed, and the output is cleared.
    EXPECT_EQ(closed.List(entries), os::ListResult::CannotList);
    EXPECT_TRUE(entries.empty());
}

TEST(HeldFolderTest, EntryKindsAreTakenWithoutFollowingLinks) {
    testsupport::TempFolder folder;
    folder.Write("a/b.txt", "b");
    fs::create_symlink(folder / "a/b.txt", folder / "a/link");
    fs::create_directory_symlink(folder / "a", folder / "alink");
    os::HeldFolder root;
    ASSERT_TRUE(root.Open(folder.Path()));
    struct Case {
        const char* path;
        bool found;
        os::EntryKind kind;
    };
    const Case cases[] = {
        {"a", true, os::EntryKind::Folder},
        {"a/b.txt", true, os::EntryKind::File},
        {"a/link", true, os::EntryKind::Link},
        {"alink", true, os::EntryKind::Link},
        {"alink/b.txt", false, {}},
        {"a/missing", false, {}},
        {"a/../a/b.txt", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        // kind is checked only when the entry was found.
        os::EntryKind kind = os::EntryKind::Other;
        EXPECT_EQ(root.GetEntryKind(c.path, kind), c.found) << c.path;
        if (c.found) {
            EXPECT_EQ(kind, c.kind) << c.path;
        }
    }
}

TEST(HeldFolderTest, DuplicatesAndPartialReadsOfFiles) {
    testsupport::TempFolder folder;
    folder.Write("a", "abcdef");
    os::HeldFolder root;
    ASSERT_TRUE(root.Open(folder.Path()));
    os::File file, copy;
    ASSERT_TRUE(root.OpenFile("a", file));
    // The copy is a second descriptor to the same open file, so it still reads the old contents
    // after the original is closed and the name is replaced.
    ASSERT_TRUE(file.Duplicate(copy));
    EXPECT_NE(copy.Descriptor(), file.Descriptor());
    fs::remove(folder / "a");
    folder.Write("a", "other");
    file.Close();
    EXPECT_EQ(ReadAll(copy), "abcdef");

    char bytes[8] = {};
    size_t done = 0;
    // ReadSome returns what is there: at offset 4 of six bytes it gives two, and at the end it
    // succeeds with zero.
    ASSERT_TRUE(copy.ReadSome(bytes, sizeof(bytes), 4, done));
    EXPECT_EQ(std::string(bytes, done), "ef");
    ASSERT_TRUE(copy.ReadSome(bytes, sizeof(bytes), 6, done));
    EXPECT_EQ(done, 0u);
    // Duplicating a closed file fails and closes the target.
    EXPECT_FALSE(file.Duplicate(copy));
    EXPECT_FALSE(copy.IsOpen());
}

TEST(HeldFolderTest, MakesFoldersAndReplacesFilesWithoutFollowingLinks) {
    testsupport::TempFolder folder;
    testsupport::TempFolder outside;
    folder.Write("old/a.txt", "old", 0600);
    outside.Write("target.txt", "outside");
    fs::create_directory_symlink(outside.Path(), folder / "away");
    fs::create_symlink(outside / "target.txt", folder / "old/link.txt");

    os::HeldFolder root;
    ASSERT_TRUE(root.Open(folder.Path()));
    EXPECT_TRUE(root.MakeFolder("new"));
    EXPECT_TRUE(fs::is_directory(folder / "new"));
    // Making a folder that already exists succeeds.
    EXPECT_TRUE(root.MakeFolder("new")) << "an existing folder will do";
    // A link, a regular file, and a path through a linked folder are all refused, and nothing is
    // created outside.
    EXPECT_FALSE(root.MakeFolder("away")) << "a link is no folder";
    EXPECT_FALSE(root.MakeFolder("old/a.txt"));
    EXPECT_FALSE(root.MakeFolder("away/inner"));
    EXPECT_FALSE(fs::exists(outside / "inner"));

    EXPECT_TRUE(root.WriteFile("new/b.txt", "bee", 3));
    EXPECT_EQ(folder.Read("new/b.txt"), "bee");
    EXPECT_TRUE(root.WriteFile("old/a.txt", "replaced", 8));
    EXPECT_EQ(folder.Read("old/a.txt"), "replaced");
    // The replacement keeps the 0600 mode of the file it replaced.
    EXPECT_EQ(fs::status(folder / "old/a.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A link at the name is replaced by the file; the link's target stays as it was.
    EXPECT_TRUE(root.WriteFile("old/link.txt", "file", 4));
    EXPECT_FALSE(fs::is_symlink(folder / "old/link.txt"));
    EXPECT_EQ(outside.Read("target.txt"), "outside");
    // Never through a linked folder, nor into a missing one; no temporary file is left behind.
    EXPECT_FALSE(root.WriteFile("away/target.txt", "x", 1));
    EXPECT_FALSE(root.WriteFile("missing/x.txt", "x", 1));
    EXPECT_EQ(outside.Read("target.txt"), "outside");
    size_t entries = 0;
    // Every entry of old is counted; only a.txt and link.txt should remain.
    for (const auto& entry : fs::directory_iterator(folder / "old")) entries += entry.path().filename() != "";
    EXPECT_EQ(entries, 2u);
}

}  // namespace
