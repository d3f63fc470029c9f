/*
 * Pins the path rules the manifest and folder scan use. NormalizeManifestPath lowercases only
 * ASCII A-Z and turns backslashes into slashes. IsValidManifestPath takes lowercase relative paths
 * of up to 220 bytes and refuses empty, absolute, doubled or trailing slashes, dot segments, and
 * names ending in a dot or space. It also refuses certain punctuation, control and non-ASCII
 * bytes, and reserved device names with or without an extension. CanBeListed accepts a path under
 * an allowed root or a code file name, but never a per-user file.
 */
#include <gtest/gtest.h>

#include <string>

#include "verifier/ManifestRules.h"

namespace {

TEST(ManifestRulesTest, NormalFormLowersAsciiAndTurnsBackslashes) {
    EXPECT_EQ(NormalizeManifestPath("Pack\\Root.VELMARIX"), "pack/root.velmarix");
    // The two bytes of a non-ASCII letter are left alone.
    EXPECT_EQ(NormalizeManifestPath("caf\xC3\x89/x"), "caf\xC3\x89/x");  // only A-Z change
}

TEST(ManifestRulesTest, ValidPaths) {
    // "pack/" plus 215 letters makes 220 bytes, the longest valid path.
    const std::string longest = "pack/" + std::string(215, 'a');
    for (const std::string path :
         {"pack/index", "lib/os.py", "python27.zip", "a b/c", "x.y.z", "com0", "comx", "pack/com0.txt", "pack/lpt0",
          "pack/con1", "pack/auxiliary", "pack/.hidden", "pack/~x!#$%&'()+,;=@[]^_`{}", longest.c_str()}) {
        EXPECT_TRUE(IsValidManifestPath(path)) << path;
    }
}

TEST(ManifestRulesTest, InvalidPaths) {
    const std::string tooLong = "pack/" + std::string(216, 'a');
    for (const std::string path :
         {"",          tooLong.c_str(),    "Pack/index",   "pack\\index",  "pack//index", "/pack",      "pack/",
          ".",         "./pack",           "pack/..",      "pack/../lib",  "pack/x.",     "pack/x ",    "pack/a:b",
          "pack/a*b",  "pack/a?b",         "pack/a\"b",    "pack/a<b",     "pack/a>b",    "pack/a|b",   "pack/\x7F",
          "pack/\x1F", "pack/caf\xC3\xA9", "pack/aux",     "pack/aux.txt", "pack/con",    "pack/prn.x", "nul",
          "pack/com1", "pack/lpt9.dat",    "pack/com9.a.b"}) {
        EXPECT_FALSE(IsValidManifestPath(path)) << path;
    }
}

TEST(ManifestRulesTest, CodeFileNames) {
    // Code names are .exe, .dll, .pyd, .py, .pyc, .pyo and .asi, and .so optionally followed by
    // numeric version parts. The four program names are code with no extension at all.
    for (const char* path : {"a.exe", "x/a.dll", "a.pyd", "a.py", "a.pyc", "a.pyo", "a.asi", "libx.so", "lib/libx.so.1",
                             "libx.so.1.2.3", "torva2", "launcher", "errorlog", "patchupdater", "tools/x.exe"}) {
        EXPECT_TRUE(IsCodeFileName(path)) << path;
    }
    // The match is case-sensitive and exact. A.EXE, a version part with a letter or a trailing
    // dot, and names that merely contain a program name all fail.
    for (const char* path : {"a.exe2", "a.EXE", "readme", "a.txt", "x.so.", "x.so.a", "x.so.1a", "x.sox", "torva2.cfg",
                             "exe", "a.exe/b", ".so.1", "launcher2", "newpatch"}) {
        EXPECT_FALSE(IsCodeFileName(path)) << path;
    }
}

TEST(ManifestRulesTest, AllowedRootsPerUserFilesAndListing) {
    for (const char* path : {"python27.zip", "pack/x", "lib/x", "miles/x", "bgm/x/y"}) {
        EXPECT_TRUE(IsUnderAllowedRoot(path)) << path;
    }
    // A root must be the first segment, and python27.zip is a root file, not a folder. A bare
    // "pack" or a path with pack deeper down is not under a root.
    for (const char* path : {"python27.zip/x", "pack", "packs/x", "mark/x", "x/pack/y"}) {
        EXPECT_FALSE(IsUnderAllowedRoot(path)) << path;
    }
    for (const char* path : {"pack/hesap1.cfg", "pack/hesap2.cfg", "pack/hesap3.cfg", "pack/hesap4.cfg"}) {
        EXPECT_TRUE(IsPerUserFile(path)) << path;
        EXPECT_FALSE(CanBeListed(path)) << path;
    }
    // Only hesap1 to hesap4 directly under pack count as per-user.
    EXPECT_FALSE(IsPerUserFile("pack/hesap5.cfg"));
    EXPECT_FALSE(IsPerUserFile("hesap1.cfg"));

    EXPECT_TRUE(CanBeListed("tools/helper.exe"));  // code outside the roots
    EXPECT_TRUE(CanBeListed("torva2"));
    EXPECT_FALSE(CanBeListed("readme.txt"));  // neither under a root nor code
    // The root match is case-sensitive, so "Pack" is not a root.
    EXPECT_FALSE(CanBeListed("Pack/x"));
}

}  // namespace
