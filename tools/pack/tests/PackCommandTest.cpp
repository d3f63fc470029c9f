/*
 * Tests the pack builder's command through RunPackCommand, catching its exit code and both output
 * streams. One test builds a pack from a folder and a list twice, once with the packed index. It
 * then reads the result back through the client's pack reader, with the installation files limited
 * to the one built pack. A second test walks a table of bad arguments and bad list lines, each
 * paired with its expected code and a fragment of its error text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/base/FolderInstallationFiles.h"
#include "engine/base/MappedFile.h"
#include "engine/base/VaskPack.h"
#include "tests/support/MemoryInstallationFiles.h"
#include "tests/support/TempFolder.h"
#include "tools/pack/PackCommand.h"

namespace {

struct Result {
    int code;
    std::string out;
    std::string error;
};

// Streams go to string buffers, so a failing check can print what the command wrote.
Result RunCommand(const std::vector<std::string>& arguments) {
    std::ostringstream out, error;
    const int code = packtool::RunPackCommand(arguments, out, error);
    return {code, out.str(), error.str()};
}

TEST(PackCommandTest, BuildsAPackFromAFolderAndAListThatTheReaderReads) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("src/Locale/Item_Names.txt", "sword\nshield\n"));
    ASSERT_TRUE(folder.Write("src/ui/frame.dds", std::string(5000, 'd')));
    ASSERT_TRUE(folder.Write("list/raw.txt", "raw bytes"));
    ASSERT_TRUE(folder.Write("list/secret.bin", std::string(3000, 's')));
    ASSERT_TRUE(folder.Write("list/extra.bin", "with supplementary bytes"));
    // The list has a comment line, an empty line and one entry for each of storage types 0, 3, 4
    // and 5. Types 3 and 4 both read secret.bin under different entry names.
    ASSERT_TRUE(folder.Write("list/files.txt",
                             "# type, entry name, source\n"
                             "0\td:/ymir work/raw.txt\traw.txt\n"
                             "\n"
                             "3\tdata/Secret.bin\tsecret.bin\n"
                             "4\tdata/hybrid.bin\tsecret.bin\n"
                             "5\tdata/extra.bin\textra.bin\n"));
    const std::string key(64, 'a');
    const std::string extensionKey = "bin:000102030405060708090a0b0c0d0e0f:f0e0d0c0b0a090807060504030201000";
    // Two runs, the second adding --packed-index; each run writes the same --out path.
    for (const char* packed : {"", "--packed-index"}) {
        std::vector<std::string> arguments = {"--out",     folder / "pack/built.velmarix",
                                              "--folder",  folder / "src",
                                              "--prefix",  "Data/",
                                              "--type",    "2",
                                              "--list",    folder / "list/files.txt",
                                              "--key",     key,
                                              "--ext-key", extensionKey,
                                              "--verify"};
        if (*packed) arguments.push_back(packed);
        std::filesystem::create_directories(folder / "pack");
        const Result result = RunCommand(arguments);
        ASSERT_EQ(result.code, 0) << result.error;
        // Six entries in all: two files found below src and four lines from the list.
        EXPECT_NE(result.out.find("verified 6 entries"), std::string::npos) << result.out;
    }

    // The entries are stored in normal form and read by the client's reader.
    CAllowListInstallationFiles files(folder.Path());
    // Only the built pack is allowed, so the reader can open no other installation file.
    files.Allow("pack/built.velmarix");
    testsupport::ScopedInstallationFiles registered(files);
    // The reader is given the relative name "pack/built", so the current folder is set to the
    // temporary one.
    testsupport::ScopedCurrentFolder current(folder.Path());
    TPackEntryMap entryMap;
    CVaskPack pack;
    ASSERT_TRUE(pack.Create(entryMap, "pack/built", "", true, nullptr));
    std::vector<std::string> names;
    ASSERT_TRUE(pack.GetNames(names));
    // The names come back lower case. The folder's entries carry the Data/ prefix and come first,
    // followed by the list's entries in list order.
    EXPECT_EQ(names,
              (std::vector<std::string>{"data/locale/item_names.txt", "data/ui/frame.dds", "d:/ymir work/raw.txt",
                                        "data/secret.bin", "data/hybrid.bin", "data/extra.bin"}));
    CMappedFile file;
    const void* data = nullptr;
    // The lookup uses upper case and backslashes, yet still finds the entry stored as
    // "data/locale/item_names.txt".
    ASSERT_TRUE(pack.Get(file, "Data\\Locale\\Item_Names.txt", &data));
    EXPECT_EQ(std::string(static_cast<const char*>(data), file.Size()), "sword\nshield\n");
    // Folder entries were stored with --type 2, which the reader reports as
    // PACK_STORAGE_LZO_KEYED.
    EXPECT_EQ(pack.GetEntry("data/ui/frame.dds")->storageType, PACK_STORAGE_LZO_KEYED);
}

TEST(PackCommandTest, RefusesBadArgumentsAndEntries) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("src/a.txt", "a"));
    // Type 9 lies outside 0 to 5, so this list line fails while the entries are read (code 1), not
    // while the arguments are parsed (code 2).
    ASSERT_TRUE(folder.Write("badtype.txt", "9\ta.txt\tsrc/a.txt\n"));
    // A type-3 entry with no --key on the command line.
    ASSERT_TRUE(folder.Write("panama.txt", "3\ta.txt\tsrc/a.txt\n"));
    const std::string out = folder / "out.velmarix";
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* error;
    };
    // Mistakes in the arguments answer 2, and errors found while building answer 1. The last case
    // fails only because --out has an upper-case name and --verify is given.
    const Case cases[] = {
        {{"--folder", folder / "src"}, 2, "usage"},
        {{"--out", out}, 2, "usage"},
        {{"--out", out, "--folder", folder / "src", "--type", "6"}, 2, "--type"},
        {{"--out", out, "--folder", folder / "src", "--key", "abc"}, 2, "--key"},
        {{"--out", out, "--folder", folder / "src", "--ext-key", "bin:00"}, 2, "--ext-key"},
        {{"--out", out, "--folder", folder / "src", "--bogus"}, 2, "unknown argument"},
        {{"--out", out, "--list", folder / "badtype.txt"}, 1, "expected <type>"},
        {{"--out", out, "--list", folder / "panama.txt"}, 1, "needs a pack key"},
        {{"--out", out, "--list", folder / "missing.txt"}, 1, "cannot read the list"},
        {{"--out", folder / "Upper.velmarix", "--folder", folder / "src", "--verify"}, 1, "lower case"},
    };
    for (const Case& c : cases) {
        const Result result = RunCommand(c.arguments);
        EXPECT_EQ(result.code, c.code) << c.error;
        // Each error is matched by a substring, so the rest of the message can change freely.
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    }
}

}  // namespace
