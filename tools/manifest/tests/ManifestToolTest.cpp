/*
 * Exercises the manifest tool against TestInstallation folders. It checks which files get listed
 * and that their serialized manifest parses back, each way a folder is refused along with the
 * message given, the keygen, sign and verify command line from end to end including wrong
 * arguments, and the refusal of a key that is not PKCS #8.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/Installation.h"
#include "tools/manifest/ManifestTool.h"
#include "verifier/ManifestSignature.h"
#include "verifier/VerifierState.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TestInstallation;

TEST(ManifestToolTest, ListsWhatTheCheckLooksAt) {
    TestInstallation installation;
    // The file sits outside the scanned paths, so it must not appear in the list.
    installation.Folder().Write("tools/helper.exe", "not scanned, so not listed");
    std::vector<ManifestEntry> entries;
    std::string error;
    ASSERT_TRUE(CollectManifestEntries(installation.Path(), entries, error)) << error;
    std::vector<std::string> paths;
    for (const ManifestEntry& entry : entries) paths.push_back(entry.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"bgm/login.mp3", "launcher", "lib/site.py", "pack/index",
                                               "pack/root.velmarix", "python27.zip", "torva2"}));
    // Index 4 is pack/root.velmarix in the sorted list.
    EXPECT_EQ(entries[4].size, 3000u);

    std::vector<ManifestEntry> parsed;
    std::set<std::string> listed;
    // The round trip through the verifier's parser checks that the serialized layout is the one
    // the programs read.
    ASSERT_TRUE(ParseManifest(SerializeManifest(kMinManifestStamp, entries), parsed, listed, error)) << error;
    ASSERT_EQ(parsed.size(), entries.size());
    EXPECT_EQ(parsed[4].digest, entries[4].digest);
}

TEST(ManifestToolTest, RefusesFoldersTheCheckWouldRefuse) {
    struct Case {
        const char* name;
        std::function<void(const testsupport::TempFolder&)> change;
        std::string expected;
    };
    const Case cases[] = {
        {"a link in pack", [](auto& f) { fs::create_symlink(f / "readme.txt", f / "pack/x"); },
         "the installation check would refuse this folder: Ruta no permitida: pack/x"},
        {"a name not in normal form", [](auto& f) { f.Write("lib/Os.py", "x"); },
         "the installation check would refuse this folder: Ruta no permitida: lib/Os.py"},
        {"a file that cannot be listed", [](auto& f) { f.Write("x.dll/notes.txt", "x"); },
         "a file the installation check looks at cannot be listed: x.dll/notes.txt"},
        {"a required file missing", [](auto& f) { fs::remove(f / "pack/index"); },
         "a required file is missing: pack/index"},
    };
    // Each case gets a fresh installation, so one change does not carry into the next.
    for (const Case& c : cases) {
        TestInstallation installation;
        c.change(installation.Folder());
        std::vector<ManifestEntry> entries;
        std::string error;
        EXPECT_FALSE(CollectManifestEntries(installation.Path(), entries, error)) << c.name;
        EXPECT_EQ(error, c.expected) << c.name;
    }
    std::vector<ManifestEntry> entries;
    std::string error;
    // A folder that cannot be opened fails before any scan.
    EXPECT_FALSE(CollectManifestEntries("/nonexistent-folder", entries, error));
}

TEST(ManifestToolTest, CommandLineMakesKeysSignsAndVerifies) {
    // Captures the error stream so the refusal message further down can be searched.
    testsupport::ErrorStreamCapture capture;
    testsupport::TempFolder keys;
    TestInstallation installation;
    ASSERT_EQ(RunManifestTool({"keygen", keys.Path()}), 0);
    // Masking with perms::all compares only the permission bits.
    EXPECT_EQ(fs::status(keys / "private.der").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string blob = keys.Read("public.blob");
    ManifestKey key;
    EXPECT_TRUE(ParseManifestKeyBlob(std::vector<uint8_t>(blob.begin(), blob.end()), key));
    const std::string privateKey = keys.Read("private.der");
    EXPECT_EQ(RunManifestTool({"keygen", keys.Path()}), 1);  // an existing key is never replaced
    EXPECT_EQ(keys.Read("private.der"), privateKey);

    ASSERT_EQ(RunManifestTool({"sign", installation.Path(), keys / "private.der", "--stamp", "2026121401"}), 0);
    const std::string manifest = installation.Folder().Read("lumo.manifest");
    ASSERT_GE(manifest.size(), 12u);
    EXPECT_EQ(manifest.substr(8, 4), std::string("\xB9\x28\xC4\x78", 4));  // 2026121401, little-endian
    EXPECT_EQ(RunManifestTool({"verify", installation.Path(), keys / "public.blob"}), 0);

    // A pack file that is not in the signed manifest makes verification fail.
    installation.Folder().Write("pack/x.velmarix", "unlisted");
    EXPECT_EQ(RunManifestTool({"verify", installation.Path(), keys / "public.blob"}), 1);
    EXPECT_NE(capture.Text().find("manifest: Archivo no autorizado: pack/x.velmarix"), std::string::npos);

    // Each list must answer 1: no command, too few arguments, a public blob passed as the private
    // key, a stamp the tool refuses, a stamp with trailing text, and an unknown command.
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {},
             {"sign", installation.Path()},
             {"sign", installation.Path(), keys / "public.blob"},
             {"sign", installation.Path(), keys / "private.der", "--stamp", "2026092700"},
             {"sign", installation.Path(), keys / "private.der", "--stamp", "12x"},
             {"unknown"}}) {
        EXPECT_EQ(RunManifestTool(wrong), 1) << (wrong.empty() ? "" : wrong[0]);
    }
}

TEST(ManifestToolTest, SignsOnlyWithAPrivateKey) {
    std::vector<uint8_t> signature;
    std::string error;
    const std::vector<uint8_t> garbage = {0x30, 0x03, 0x02, 0x01, 0x00};
    // Bytes that do not load as a PKCS #8 key stop SignManifest before it signs anything.
    EXPECT_FALSE(SignManifest(garbage, std::vector<uint8_t>{1}, signature, error));
    EXPECT_EQ(error, "not an RSA private key in PKCS #8 DER form");
}

}  // namespace
