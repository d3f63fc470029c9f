/*
 * Tests the FilePath string helpers over one table of paths, then normalising and ASCII-only case
 * folding. It also checks CreateFolderPath against a temporary folder, both absolute and relative
 * to the current folder, and the executable path lookup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/FilePath.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(FilePath, ExtensionsAndFolders) {
    struct Case {
        std::string path;
        std::string extension;
        std::string withoutExtension;
        std::string folder;
        std::string name;
    };
    for (const Case& c : std::vector<Case>{
             {"file.tga", "tga", "file", "", "file.tga"},
             {"dir.v1/file", "", "dir", "dir.v1/", "file"},
             {"a/b/c.txt", "txt", "a/b/c", "a/b/", "c.txt"},
             {"d:\\ymir work\\pc\\x.gr2", "gr2", "d:\\ymir work\\pc\\x", "d:\\ymir work\\pc\\", "x.gr2"},
             {"name.", "", "name", "", "name."},
             {"archive.tar.gz", "gz", "archive.tar", "", "archive.tar.gz"},
             {"/root", "", "/root", "/", "/root"},  // a separator in the first place is no name boundary
             {"", "", "", "", ""},
         }) {
        // The "+" prefix shows that GetFileExtension appends to its output, while "stale" below
        // shows that GetFileFolder replaces its output.
        std::string extension = "+";
        GetFileExtension(c.path, extension);
        EXPECT_EQ(extension, "+" + c.extension) << c.path;
        EXPECT_EQ(RemoveFileExtension(c.path), c.withoutExtension) << c.path;
        std::string folder = "stale";
        GetFileFolder(c.path, folder);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_STREQ(GetFileFolderStatic(c.path), c.folder.c_str()) << c.path;
        EXPECT_EQ(GetFileNameFromPath(c.path), c.name) << c.path;
    }
}

TEST(FilePath, NormalisingAndCase) {
    // NormalizePath works in place: it lower-cases ASCII letters and turns every backslash into
    // "/".
    std::string path = "D:\\Ymir Work/PC\\\xc4Z.GR2";
    NormalizePath(path);
    EXPECT_EQ(path, "d:/ymir work/pc/\xc4z.gr2");  // bytes above ASCII untouched
    std::string copy;
    NormalizePathCopy("Pack\\Index", copy);
    EXPECT_EQ(copy, "pack/index");
    ConvertSlashToBackslash(copy);
    EXPECT_EQ(copy, "pack\\index");
    // GetLocalFilePath swaps separators but keeps case, unlike NormalizePathCopy.
    EXPECT_EQ(GetLocalFilePath("Mark\\10_0.tga"), "Mark/10_0.tga");
    EXPECT_EQ(ToLowerASCII('@'), '@');
    EXPECT_EQ(ToLowerASCII('['), '[');
    EXPECT_EQ(ToLowerASCII('Q'), 'q');
    EXPECT_TRUE(EqualNoCaseASCII("Save_Id", "SAVE_ID"));
    EXPECT_FALSE(EqualNoCaseASCII("SAVE_ID", "SAVE_I"));
    EXPECT_FALSE(EqualNoCaseASCII("\xc4", "\xe4"));  // only ASCII letters fold
    // The first argument is the text and the second the prefix, so a prefix longer than the text
    // fails.
    EXPECT_TRUE(StartsWithNoCaseASCII("SiS 6326", "sis"));
    EXPECT_TRUE(StartsWithNoCaseASCII("3dfx", "3DFX"));
    EXPECT_FALSE(StartsWithNoCaseASCII("3df", "3dfx"));
    EXPECT_FALSE(StartsWithNoCaseASCII("x3dfx", "3dfx"));
    EXPECT_TRUE(IsAbsoluteFileName("d:/ymir work/a.mse"));
    EXPECT_FALSE(IsAbsoluteFileName("effect/a.mse"));
}

TEST(FilePath, CreatesEveryFolderBeforeTheLastSeparator) {
    testsupport::TempFolder folder;
    // Null and empty paths must be accepted without effect.
    CreateFolderPath(nullptr);
    CreateFolderPath("");
    // Mixed and doubled separators are accepted. The part after the last separator is never
    // created, so "file.tga" does not exist afterwards.
    CreateFolderPath((folder / "mark\\sub//deep/file.tga").c_str());
    EXPECT_TRUE(IsFileExist((folder / "mark/sub/deep").c_str()));
    EXPECT_FALSE(IsFileExist((folder / "mark/sub/deep/file.tga").c_str()));
    CreateFolderPath((folder / "mark/sub/").c_str());  // existing folders are fine
    ASSERT_TRUE(folder.Write("mark/sub/deep/f.txt", "x"));
    EXPECT_TRUE(IsFileExist((folder / "mark\\sub\\deep\\f.txt").c_str()));
    EXPECT_FALSE(IsFileExist(nullptr));

    // Relative paths resolve against the current folder, which ScopedCurrentFolder sets until the
    // end of the scope.
    testsupport::ScopedCurrentFolder here(folder.Path());
    CreateFolderPath("relative\\one\\");
    EXPECT_TRUE(folder.Exists("relative/one"));
}

TEST(FilePath, ExecutablePath) {
    std::string path;
    GetExcutableFilePath(path);
    // The path must contain the test binary's own name.
    EXPECT_NE(path.find("engine_base_tests"), std::string::npos) << path;
}

}  // namespace
