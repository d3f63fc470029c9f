/*
 * Tests File, FileView and the folder helpers inside temporary folders. The cases cover creation
 * modes, positioned reads, which kinds of path open or can be removed, case-insensitive name
 * masks, moving and releasing descriptors, memory maps at unaligned offsets, sorted listing,
 * whole-file reads and atomic replacement. Several checks read errno after a failure, so these
 * operations must leave the system error in place for the caller.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/File.h"
#include "tests/support/TempFolder.h"

namespace {

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    // (i * 7) & 0xFF alone repeats every 256 bytes, and page sizes are multiples of that. The i /
    // 251 term breaks the period, so a view mapped a page off would compare unequal.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST(FileTest, OpenExistingNeedsTheFileAndOpenAlwaysCreatesIt) {
    testsupport::TempFolder folder;
    os::File file;
    EXPECT_FALSE(file.Open(folder / "missing", os::FileAccess::Read, os::FileCreation::OpenExisting));
    // A failed open leaves errno from the system call for the caller.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(file.IsOpen());

    ASSERT_TRUE(file.Open(folder / "made", os::FileAccess::ReadWrite, os::FileCreation::OpenAlways));
    ASSERT_TRUE(file.Write("abcdef", 6));
    uint64_t size = 0;
    ASSERT_TRUE(file.GetSize(size));
    EXPECT_EQ(size, 6u);
    char middle[3] = {};
    ASSERT_TRUE(file.ReadAt(middle, 3, 2));
    EXPECT_EQ(std::string(middle, 3), "cde");
    // ReadAt fails on a short read instead of returning fewer bytes: at offset 4 only two of the
    // six bytes remain.
    EXPECT_FALSE(file.ReadAt(middle, 3, 4));  // only two bytes are left there
    file.Close();
    EXPECT_EQ(folder.Read("made"), "abcdef");
}

TEST(FileTest, CreateAlwaysEmptiesAnExistingFile) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("log.txt", "an older and longer text"));
    os::File file;
    // CreateAlways truncates the existing longer file, so only the three new bytes remain.
    ASSERT_TRUE(file.Open(folder / "log.txt", os::FileAccess::ReadWrite, os::FileCreation::CreateAlways));
    ASSERT_TRUE(file.Write("new", 3));
    file.Close();
    EXPECT_EQ(folder.Read("log.txt"), "new");
    ASSERT_TRUE(file.Open(folder / "fresh.txt", os::FileAccess::ReadWrite, os::FileCreation::CreateAlways));
    file.Close();
    EXPECT_EQ(folder.Read("fresh.txt"), "");
}

TEST(FileTest, NamesAreFoundAndRegularFilesRemoved) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("sub/a.jpg", "x"));
    // A link to a name that does not exist, so its target can never be followed.
    ASSERT_EQ(symlink("nowhere", (folder / "dangling").c_str()), 0);
    EXPECT_TRUE(os::PathExists(folder / "sub"));
    // Backslashes in the path are taken as separators.
    EXPECT_TRUE(os::PathExists(folder.Path() + "\\sub\\a.jpg"));
    // PathExists looks at the link itself, so a dangling link still counts as present.
    EXPECT_TRUE(os::PathExists(folder / "dangling"));
    EXPECT_FALSE(os::PathExists(folder / "missing"));

    // RemoveFile removes only regular files: folders, links and missing names are all refused.
    EXPECT_FALSE(os::RemoveFile(folder / "sub"));
    EXPECT_FALSE(os::RemoveFile(folder / "dangling"));
    EXPECT_FALSE(os::RemoveFile(folder / "missing"));
    EXPECT_TRUE(os::RemoveFile(folder / "sub/a.jpg"));
    EXPECT_FALSE(os::PathExists(folder / "sub/a.jpg"));
    // Removing the file leaves its folder in place.
    EXPECT_TRUE(os::PathExists(folder / "sub"));
}

TEST(FileTest, MasksMatchNamesWithoutRegardToCase) {
    const struct {
        const char* mask;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.py", "UI.PY", true},
        {"*.py", "ui.pyc", false},
        {"a?c.txt", "abc.txt", true},
        {"a?c.txt", "ac.txt", false},
        {"[ab]*", "Bravo", true},
        {"x\\y", "x\\y", true},
        {"*", "", true},
        {"*.*", "noext", false},
    };
    // '*' matches even an empty name, "*.*" needs a dot, the [ab] set ignores case, and a
    // backslash in the mask is a literal character rather than an escape.
    for (const auto& c : cases) EXPECT_EQ(os::MatchFileName(c.mask, c.name), c.matches) << c.mask << " " << c.name;
}

TEST(FileTest, BackslashesInPathsAreSeparators) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("sub/inner/a.txt", "x"));
    os::File file;
    EXPECT_TRUE(file.Open(folder.Path() + "\\sub\\inner\\a.txt", os::FileAccess::Read, os::FileCreation::OpenExisting));
}

TEST(FileTest, OnlyRegularFilesOpen) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("sub/a.txt", "x"));
    // A FIFO with no writer attached.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
    os::File file;
    EXPECT_FALSE(file.Open(folder / "sub", os::FileAccess::Read, os::FileCreation::OpenExisting));
    // A folder is refused with EISDIR left in errno.
    EXPECT_EQ(errno, EISDIR);
    // A FIFO without a writer would block a plain open.
    EXPECT_FALSE(file.Open(folder / "pipe", os::FileAccess::Read, os::FileCreation::OpenExisting));
    EXPECT_FALSE(file.IsOpen());
}

TEST(FileTest, OwnershipMovesAndCanBeGivenUp) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("a", "abc"));
    os::File first;
    ASSERT_TRUE(first.Open(folder / "a", os::FileAccess::Read, os::FileCreation::OpenExisting));
    const int descriptor = first.Descriptor();

    os::File second(std::move(first));
    // Moving leaves the source closed, so the descriptor is closed only once.
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(second.Descriptor(), descriptor);

    os::File third;
    third = std::move(second);
    EXPECT_EQ(third.Descriptor(), descriptor);
    // Release hands back the descriptor without closing it and leaves the File closed.
    const int released = third.Release();
    EXPECT_FALSE(third.IsOpen());
    EXPECT_EQ(released, descriptor);

    // A File built from a descriptor takes ownership of it.
    os::File adopted(released);  // closes it at the end of the test
    uint64_t size = 0;
    EXPECT_TRUE(adopted.GetSize(size));
    EXPECT_EQ(size, 3u);
}

TEST(FileViewTest, ViewStartsExactlyAtAnUnalignedOffsetAndOutlivesTheFile) {
    testsupport::TempFolder folder;
    const size_t page = os::FileView::GetGranularity();
    const std::string bytes = Pattern(3 * page + 100);
    ASSERT_TRUE(folder.Write("data", bytes));
    os::FileView view;
    {
        os::File file;
        ASSERT_TRUE(file.Open(folder / "data", os::FileAccess::Read, os::FileCreation::OpenExisting));
        // Offset page + 123 is not page-aligned, yet the view must start exactly there. The file
        // closes at the end of the block, but the mapping stays valid.
        ASSERT_TRUE(view.Map(file, page + 123, 2 * page - 23));
    }
    ASSERT_TRUE(view.IsMapped());
    EXPECT_EQ(view.Size(), 2 * page - 23);
    // Data points at the requested byte, not at the start of its page.
    EXPECT_EQ(std::memcmp(view.Data(), bytes.data() + page + 123, view.Size()), 0);

    os::FileView moved = std::move(view);
    EXPECT_FALSE(view.IsMapped());
    // Unmapping the moved-to view succeeds, so the move carried the mapping across.
    EXPECT_TRUE(moved.Unmap());
    EXPECT_FALSE(moved.IsMapped());
}

TEST(FileViewTest, EmptyRangesAndRangesPastTheEndAreRefused) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("empty", ""));
    ASSERT_TRUE(folder.Write("ten", "0123456789"));
    os::File empty, ten;
    ASSERT_TRUE(empty.Open(folder / "empty", os::FileAccess::Read, os::FileCreation::OpenExisting));
    ASSERT_TRUE(ten.Open(folder / "ten", os::FileAccess::Read, os::FileCreation::OpenExisting));

    struct Case {
        const os::File* file;
        uint64_t offset;
        size_t size;
        bool maps;
    };
    // A zero size is always refused, and the range must end within the file: 9 + 1 = 10 maps but 9
    // + 2 = 11 does not. Offsets and sizes whose sum overflows are refused too.
    const Case cases[] = {
        {&empty, 0, 0, false},   {&empty, 0, 1, false},        {&ten, 0, 0, false},  {&ten, 0, 10, true},
        {&ten, 9, 1, true},      {&ten, 9, 2, false},          {&ten, 11, 0, false}, {&ten, 10, 1, false},
        {&ten, ~0ull, 2, false}, {&ten, 1, ~size_t{0}, false},
    };
    for (const Case& c : cases) {
        os::FileView view;
        EXPECT_EQ(view.Map(*c.file, c.offset, c.size), c.maps) << c.offset << "+" << c.size;
        EXPECT_EQ(view.IsMapped(), c.maps);
    }
    os::FileView view;
    // A File that was never opened cannot be mapped.
    EXPECT_FALSE(view.Map(os::File(), 0, 1));
}

TEST(ListFolderTest, ListsFoldersAndRegularFilesSortedByName) {
    testsupport::TempFolder folder;
    // "c/x" creates the folder c, and ".hidden" checks that dot names are listed.
    for (const char* name : {"b.txt", "B.txt", "a.TXT", "Zed", ".hidden", "c/x"}) ASSERT_TRUE(folder.Write(name, "x"));
    ASSERT_EQ(symlink("b.txt", (folder / "link").c_str()), 0);
    // The link and the FIFO must not appear in the listing.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);

    std::vector<os::FolderEntry> entries;
    ASSERT_TRUE(os::ListFolder(folder.Path(), entries));
    std::string listed;
    for (const os::FolderEntry& entry : entries) listed += entry.name + (entry.isFolder ? "/ " : " ");
    // Names are in case-insensitive order, with B.txt ahead of b.txt where they differ only in
    // case. Folders carry isFolder, and the link and the FIFO are left out.
    EXPECT_EQ(listed, ".hidden a.TXT B.txt b.txt c/ Zed ");
}

TEST(ListFolderTest, UnreadableFolderGivesNothing) {
    testsupport::TempFolder folder;
    std::vector<os::FolderEntry> entries{{"stale", false}};
    EXPECT_FALSE(os::ListFolder(folder / "missing", entries));
    // On failure the output vector is cleared, not left holding stale entries.
    EXPECT_TRUE(entries.empty());
}

}  // namespace

namespace {

TEST(ReadFileBytesTest, ReadsTheWholeFileOrItsStart) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("a.txt", "0123456789"));
    std::string bytes = "stale";
    EXPECT_FALSE(os::ReadFileBytes(folder / "missing", bytes));
    // A failed read clears the output string.
    EXPECT_EQ(bytes, "");
    ASSERT_TRUE(os::ReadFileBytes(folder / "a.txt", bytes));
    EXPECT_EQ(bytes, "0123456789");
    // The third argument limits how many bytes are read from the start.
    ASSERT_TRUE(os::ReadFileBytes(folder / "a.txt", bytes, 4));
    EXPECT_EQ(bytes, "0123");
    ASSERT_TRUE(folder.Write("empty", ""));
    EXPECT_TRUE(os::ReadFileBytes(folder / "empty", bytes));
    EXPECT_EQ(bytes, "");
}

TEST(WriteFileAtomicallyTest, ReplacesTheFileKeepingItsModeAndLeavesNoTemporaryFile) {
    testsupport::TempFolder folder;
    const std::string path = folder / "settings.cfg";
    ASSERT_TRUE(os::WriteFileAtomically(path, "first", 5));
    EXPECT_EQ(folder.Read("settings.cfg"), "first");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    // A file left by a run that died with this process id is not in the way.
    ASSERT_TRUE(folder.Write("settings.cfg." + std::to_string(getpid()) + ".tmp", "left over"));

    ASSERT_TRUE(os::WriteFileAtomically(path, "second", 6));
    EXPECT_EQ(folder.Read("settings.cfg"), "second");
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // The replacement keeps the 0600 mode of the file it replaced.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    std::vector<os::FolderEntry> entries;
    ASSERT_TRUE(os::ListFolder(folder.Path(), entries));
    // Only the target remains, so both the leftover and the writer's own temporary file are gone.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "settings.cfg");
}

TEST(WriteFileAtomicallyTest, AFailedReplaceLeavesNoTemporaryFile) {
    testsupport::TempFolder folder;
    // The target is a folder: the rename fails after the new contents were written.
    ASSERT_TRUE(folder.Write("target/inside", "x"));
    // Writing to a folder's name fails after the contents were written, and to a missing folder
    // before that; neither may leave a temporary file.
    EXPECT_FALSE(os::WriteFileAtomically(folder / "target", "new", 3));
    EXPECT_FALSE(os::WriteFileAtomically(folder / "no-such-folder/settings.cfg", "new", 3));
    std::vector<os::FolderEntry> entries;
    ASSERT_TRUE(os::ListFolder(folder.Path(), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "target");
    // The folder that stood at the target name is left untouched.
    EXPECT_EQ(folder.Read("target/inside"), "x");
}

}  // namespace
