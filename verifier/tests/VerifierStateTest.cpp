/*
 * Runs VerifyClientFolder from start to end on test installations signed with the test key.
 * Verification reads the manifest and its signature from the folder, checks the signature, parses
 * the entries, scans the folder for entries that are neither listed nor allowed, and checks each
 * listed file. On success it keeps the folders, manifest, signature and listed files open, and
 * reports the folder by its textual full path. Each refusal gives one fixed text, naming the path
 * at fault where there is one. A failed verification or ResetVerifierState closes everything it
 * held. After that no file is allowed or opened.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "tests/support/Installation.h"
#include "tools/manifest/ManifestTool.h"
#include "verifier/FileDigest.h"
#include "verifier/VerifierState.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GetTestManifestKey;
using testsupport::TestInstallation;

// A fresh state for every call, so no earlier verification can affect the result.
std::string Verify(const TestInstallation& installation) {
    VerifierState state(GetTestManifestKey().publicKeyBlob);
    std::string error;
    return state.VerifyClientFolder(installation.Path(), error) ? "ok" : error;
}

// The manifest tool's entries with a change, signed with the test key.
bool WriteChangedManifest(const TestInstallation& installation,
                          const std::function<void(std::vector<ManifestEntry>&)>& change) {
    // The change is applied before serializing and signing, so the signature is valid and only the
    // entries can make verification fail.
    std::vector<ManifestEntry> entries = installation.CollectEntries();
    change(entries);
    return installation.WriteSignedManifest(SerializeManifest(kMinManifestStamp, entries));
}

ManifestEntry EntryOf(const TestInstallation& installation, const std::string& path) {
    ManifestEntry entry;
    entry.path = path;
    os::File file;
    std::vector<uint8_t> buffer;
    if (file.Open(installation.Folder() / path, os::FileAccess::Read, os::FileCreation::OpenExisting))
        DigestFile(file, UINT64_MAX, buffer, entry.digest, entry.size);
    return entry;
}

// A chain of empty folders below root.
void Nest(const testsupport::TempFolder& folder, const std::string& root, int levels) {
    std::string path = root;
    // With 32 levels, lib gets 32 nested "d" folders, one more than the 31 the scan accepts.
    for (int i = 0; i < levels; ++i) path += "/d";
    fs::create_directories(folder / path);
}

size_t CountOpenDescriptors() {
    size_t count = 0;
    // Counts the entries of /proc/self/fd, which include the iterator's own descriptor. Only
    // counts taken the same way are compared.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST(VerifierStateTest, AGoodInstallationPasses) {
    TestInstallation installation;
    ASSERT_TRUE(installation.Sign());
    VerifierState state(GetTestManifestKey().publicKeyBlob);
    // Before any verification, no folder is reported and none is held.
    EXPECT_EQ(state.GetVerifiedClientFolder(), "");
    EXPECT_EQ(state.GetHeldProgramFolder(), nullptr);
    // Seeded with text to show that a success clears it.
    std::string error = "stale";
    ASSERT_TRUE(state.VerifyClientFolder(installation.Path(), error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(state.IsVerified());
    EXPECT_EQ(state.GetVerifiedClientFolder(), installation.Path());
    // The program folder held is the client folder itself.
    EXPECT_EQ(state.GetHeldProgramFolder(), &state.GetHeldClientFolder());
    // The folder as given, with separators and dots that only spell it differently.
    ASSERT_TRUE(state.VerifyClientFolder(installation.Path() + "//./", error)) << error;
    EXPECT_EQ(state.GetVerifiedClientFolder(), installation.Path());
}

TEST(VerifierStateTest, TamperedInstallationsAreRefusedWithTheirText) {
    struct Case {
        const char* name;
        std::function<void(TestInstallation&)> prepare;  // signs, then tampers
        std::string expected;
    };
    // Signs the untouched installation first and then changes files, so the signature stays valid
    // and only the file checks can fail.
    const auto signedThen = [](std::function<void(const testsupport::TempFolder&)> change) {
        return [change](TestInstallation& installation) {
            ASSERT_TRUE(installation.Sign());
            change(installation.Folder());
        };
    };
    const auto manifestWith = [](std::function<void(std::vector<ManifestEntry>&)> change) {
        return [change](TestInstallation& installation) { ASSERT_TRUE(WriteChangedManifest(installation, change)); };
    };
    // Changes the serialized bytes before signing. Parse errors therefore surface instead of a
    // signature failure.
    const auto manifestBytes = [](std::function<void(std::vector<uint8_t>&)> change) {
        return [change](TestInstallation& installation) {
            std::vector<uint8_t> bytes = SerializeManifest(kMinManifestStamp, installation.CollectEntries());
            change(bytes);
            ASSERT_TRUE(installation.WriteSignedManifest(bytes));
        };
    };
    const Case cases[] = {
        {"changed byte", signedThen([](auto& f) { f.Write("pack/root.velmarix", std::string(2999, 'r') + "R"); }),
         "Contenido modificado: pack/root.velmarix"},
        {"two changed files: the first in manifest order is named", signedThen([](auto& f) {
             f.Write("pack/root.velmarix", std::string(2999, 'r') + "R");
             fs::remove(f / "bgm/login.mp3");
         }),
         "Archivo ausente, ocupado o de otro tamano: bgm/login.mp3"},
        {"wrong size", signedThen([](auto& f) { f.Write("lib/site.py", "import os\n#"); }),
         "Archivo ausente, ocupado o de otro tamano: lib/site.py"},
        {"missing file", signedThen([](auto& f) { fs::remove(f / "bgm/login.mp3"); }),
         "Archivo ausente, ocupado o de otro tamano: bgm/login.mp3"},
        {"listed file now a folder", signedThen([](auto& f) {
             fs::remove(f / "bgm/login.mp3");
             fs::create_directory(f / "bgm/login.mp3");
         }),
         "Archivo ausente, ocupado o de otro tamano: bgm/login.mp3"},
        {"unlisted library at the top", signedThen([](auto& f) { f.Write("extra.so", "x"); }),
         "Archivo no autorizado: extra.so"},
        {"unlisted .dll at the top", signedThen([](auto& f) { f.Write("d3d8.dll", "x"); }),
         "Archivo no autorizado: d3d8.dll"},
        {"unlisted .pyc at the top", signedThen([](auto& f) { f.Write("site.pyc", "x"); }),
         "Archivo no autorizado: site.pyc"},
        {"unlisted executable at the top", signedThen([](auto& f) { f.Write("helper", "#!/bin/sh\n", 0755); }),
         "Archivo no autorizado: helper"},
        {"unlisted file in pack", signedThen([](auto& f) { f.Write("pack/extra.velmarix", "x"); }),
         "Archivo no autorizado: pack/extra.velmarix"},
        {"unlisted sound in bgm", signedThen([](auto& f) { f.Write("bgm/x.ogg", "x"); }),
         "Archivo no autorizado: bgm/x.ogg"},
        {"unlisted file deep in lib", signedThen([](auto& f) { f.Write("lib/a/b/c.py", "x"); }),
         "Archivo no autorizado: lib/a/b/c.py"},
        {"fifo in pack", signedThen([](auto& f) { mkfifo((f / "pack/pipe").c_str(), 0644); }),
         "Archivo no autorizado: pack/pipe"},
        {"symbolic link in pack", signedThen([](auto& f) { fs::create_symlink(f / "readme.txt", f / "pack/link"); }),
         "Ruta no permitida: pack/link"},
        {"symbolic link in place of pack", signedThen([](auto& f) {
             fs::rename(f / "pack", f / "real");
             fs::create_directory_symlink(f / "real", f / "pack");
         }),
         "Ruta no permitida: pack"},
        {"case variant of a listed file",
         signedThen([](auto& f) { f.Write("pack/Root.velmarix", std::string(3000, 'r')); }),
         "Ruta no permitida: pack/Root.velmarix"},
        {"upper-case root folder", signedThen([](auto& f) { f.Write("LIB/x.py", "x"); }), "Ruta no permitida: LIB"},
        {"upper-case code file", signedThen([](auto& f) { f.Write("Extra.DLL", "x"); }),
         "Ruta no permitida: Extra.DLL"},
        {"invalid name in bgm", signedThen([](auto& f) { f.Write("bgm/aux.mp3", "x"); }),
         "Ruta no permitida: bgm/aux.mp3"},
        {"32 folders inside lib", signedThen([](auto& f) { Nest(f, "lib", 32); }), "Demasiadas subcarpetas."},
        {"listed code file outside the roots, changed", manifestWith([](auto& entries) {
             ManifestEntry tool;
             tool.path = "tools/helper.exe";
             tool.size = 2;
             entries.push_back(tool);
         }),
         "Archivo ausente, ocupado o de otro tamano: tools/helper.exe"},
        {"a .. path", manifestWith([](auto& e) { e[0].path = "pack/../torva2"; }), "Entrada del manifiesto no valida."},
        {"a path of 221 bytes", manifestWith([](auto& e) { e[0].path = "pack/" + std::string(216, 'a'); }),
         "Longitud de ruta no valida."},
        {"a trailing byte", manifestBytes([](auto& b) { b.push_back(0); }),
         "Manifiesto incompleto o con datos adicionales."},
        {"a count of 0", manifestBytes([](auto& b) { b[12] = b[13] = 0; }),
         "Version o cabecera del manifiesto no valida."},
        {"a count of 10,001", manifestBytes([](auto& b) { b[12] = 0x11, b[13] = 0x27; }),
         "Version o cabecera del manifiesto no valida."},
        {"a changed manifest byte", signedThen([](auto& f) {
             std::string manifest = f.Read("lumo.manifest");
             // Flipping a header byte after signing leaves the manifest parseable but breaks the
             // signature.
             manifest[8] ^= 1;
             f.Write("lumo.manifest", manifest);
         }),
         "Firma del manifiesto no valida."},
        {"a bad signature", signedThen([](auto& f) {
             std::string signature = f.Read("lumo.manifest.sig");
             signature[0] ^= 1;
             f.Write("lumo.manifest.sig", signature);
         }),
         "Firma del manifiesto no valida."},
        {"a signature of the wrong length",
         signedThen([](auto& f) { f.Write("lumo.manifest.sig", f.Read("lumo.manifest.sig").substr(1)); }),
         "Firma del manifiesto no valida."},
        {"a signature of 512 bytes", signedThen([](auto& f) { f.Write("lumo.manifest.sig", std::string(512, 1)); }),
         "Firma del manifiesto no valida."},
        {"a signature of 513 bytes", signedThen([](auto& f) { f.Write("lumo.manifest.sig", std::string(513, 1)); }),
         "Falta el manifiesto oficial o su firma."},
        {"an empty signature", signedThen([](auto& f) { f.Write("lumo.manifest.sig", ""); }),
         "Falta el manifiesto oficial o su firma."},
        {"no signature", signedThen([](auto& f) { fs::remove(f / "lumo.manifest.sig"); }),
         "Falta el manifiesto oficial o su firma."},
        {"no manifest", signedThen([](auto& f) { fs::remove(f / "lumo.manifest"); }),
         "Falta el manifiesto oficial o su firma."},
        {"an empty manifest", signedThen([](auto& f) { f.Write("lumo.manifest", ""); }),
         "Falta el manifiesto oficial o su firma."},
        {"a manifest of 8 MiB", signedThen([](auto& f) { f.Write("lumo.manifest", std::string(8388608, 'L')); }),
         "Firma del manifiesto no valida."},
        {"a manifest over 8 MiB", signedThen([](auto& f) { f.Write("lumo.manifest", std::string(8388609, 'L')); }),
         "Falta el manifiesto oficial o su firma."},
        {"a manifest that is a link", signedThen([](auto& f) {
             // A manifest reached through a link is treated as missing.
             fs::rename(f / "lumo.manifest", f / "elsewhere");
             fs::create_symlink(f / "elsewhere", f / "lumo.manifest");
         }),
         "Falta el manifiesto oficial o su firma."},
    };
    for (const Case& c : cases) {
        TestInstallation installation;
        c.prepare(installation);
        EXPECT_EQ(Verify(installation), c.expected) << c.name;
    }
}

TEST(VerifierStateTest, WhatTheScanLetsBe) {
    TestInstallation installation;
    const testsupport::TempFolder& folder = installation.Folder();
    // Unlisted but allowed: the per-user files of pack; at the top, data, logs and other folders.
    folder.Write("pack/hesap4.cfg", "account");
    folder.Write("syserr.txt", "log");
    folder.Write("screenshots/a.jpg", "jpeg");
    // A .dll counts against the scan only at the top. In another folder outside the roots it is
    // let be.
    folder.Write("screenshots/b.dll", "not at the top");
    fs::create_symlink(folder / "readme.txt", folder / "readme.lnk");
    // 31 levels of subfolders is the deepest the scan accepts.
    Nest(folder, "lib", 31);
    ASSERT_TRUE(installation.Sign());
    EXPECT_EQ(Verify(installation), "ok");

    // A code file outside the roots may be listed, and is then hashed.
    folder.Write("tools/helper.exe", "MZ");
    ASSERT_TRUE(WriteChangedManifest(
        installation, [&](auto& entries) { entries.push_back(EntryOf(installation, "tools/helper.exe")); }));
    EXPECT_EQ(Verify(installation), "ok");
    // The same two-byte size with different content fails on the digest.
    folder.Write("tools/helper.exe", "ZM");
    EXPECT_EQ(Verify(installation), "Contenido modificado: tools/helper.exe");
}

TEST(VerifierStateTest, FolderMustBeARealFolder) {
    TestInstallation installation;
    ASSERT_TRUE(installation.Sign());
    VerifierState state(GetTestManifestKey().publicKeyBlob);
    std::string error;
    // A missing path, a file, a link to the real folder and an empty string all give the same
    // text.
    EXPECT_FALSE(state.VerifyClientFolder(installation.Folder() / "missing", error));
    EXPECT_EQ(error, "Ruta del cliente no valida.");
    EXPECT_FALSE(state.VerifyClientFolder(installation.Folder() / "readme.txt", error));
    EXPECT_EQ(error, "Ruta del cliente no valida.");
    const testsupport::TempFolder other;
    fs::create_directory_symlink(installation.Path(), other / "link");
    EXPECT_FALSE(state.VerifyClientFolder(other / "link", error));
    EXPECT_EQ(error, "Ruta del cliente no valida.");
    EXPECT_FALSE(state.VerifyClientFolder("", error));
    EXPECT_EQ(error, "Ruta del cliente no valida.");
}

TEST(VerifierStateTest, ListedFilesAreReadThroughTheVerifiedDescriptors) {
    TestInstallation installation;
    ASSERT_TRUE(installation.Sign());
    VerifierState state(GetTestManifestKey().publicKeyBlob);
    std::string error;
    ASSERT_TRUE(state.VerifyClientFolder(installation.Path(), error)) << error;

    // Replacing the name after verification changes nothing for the program.
    installation.Folder().Write("pack/new", "forged");
    // The name now leads to a new file. The reads below must still return the verified content,
    // because they go through the descriptor kept at verification.
    fs::rename(installation.Folder() / "pack/new", installation.Folder() / "pack/index");
    os::File file = state.OpenInstallationFile((installation.Path() + "/pack/index").c_str());
    ASSERT_TRUE(file.IsOpen());
    char bytes[10] = {};
    ASSERT_TRUE(file.ReadAt(bytes, sizeof(bytes), 0));
    EXPECT_EQ(std::string(bytes, sizeof(bytes)), "PACK\nroot\n");
    // Every open is a descriptor of its own.
    os::File second = state.OpenInstallationFile("PACK\\INDEX");  // relative: not the current folder
    EXPECT_FALSE(second.IsOpen());
    testsupport::ScopedCurrentFolder inside(installation.Path());
    second = state.OpenInstallationFile("PACK\\INDEX");
    ASSERT_TRUE(second.IsOpen());
    // Each open has its own descriptor, so closing one leaves the other usable.
    EXPECT_NE(second.Descriptor(), file.Descriptor());

    EXPECT_FALSE(state.OpenInstallationFile("readme.txt").IsOpen());
    // Per-user files are never opened, even though they are allowed in the folder.
    EXPECT_FALSE(state.OpenInstallationFile("pack/hesap1.cfg").IsOpen());
    EXPECT_FALSE(state.OpenInstallationFile(nullptr).IsOpen());
}

TEST(VerifierStateTest, LooseFilesAllowedAreTheListedOnes) {
    TestInstallation installation;
    ASSERT_TRUE(installation.Sign());
    VerifierState state(GetTestManifestKey().publicKeyBlob);
    EXPECT_FALSE(state.IsLooseFileAllowed((installation.Path() + "/pack/index").c_str()));  // not verified yet
    std::string error;
    ASSERT_TRUE(state.VerifyClientFolder(installation.Path(), error)) << error;
    testsupport::ScopedCurrentFolder inside(installation.Path());
    const std::string root = installation.Path();
    // Case, backslashes, "..", doubled slashes and a trailing "/." are all resolved as text to a
    // listed file. An absolute path out and back in by name is accepted too.
    const std::vector<std::string> allowed = {"pack/index",
                                              "PACK/Index",
                                              "pack\\root.velmarix",
                                              "lib/../pack/index",
                                              "./bgm//login.mp3",
                                              "pack/index/.",
                                              "torva2",
                                              root + "/python27.zip",
                                              root + "/../" + fs::path(root).filename().string() + "/launcher"};
    for (const std::string& name : allowed) {
        EXPECT_TRUE(state.IsLooseFileAllowed(name.c_str())) << name;
    }
    // Refused: unlisted files, the manifest, per-user files, folders, the empty name, paths
    // outside the installation, a sibling folder whose name begins with the root's, and a path
    // over the length limit.
    const std::vector<std::string> refused = {"readme.txt",
                                              "lumo.manifest",
                                              "pack/hesap1.cfg",
                                              "pack",
                                              ".",
                                              "",
                                              "/etc/passwd",
                                              "../pack/index",
                                              root + "x/pack/index",
                                              root,
                                              "pack/" + std::string(216, 'a')};
    for (const std::string& name : refused) {
        EXPECT_FALSE(state.IsLooseFileAllowed(name.c_str())) << name;
    }
    EXPECT_FALSE(state.IsLooseFileAllowed(nullptr));
}

TEST(VerifierStateTest, FailureAndResetLeaveNothingHeldOrAllowed) {
    TestInstallation installation;
    ASSERT_TRUE(installation.Sign());
    const size_t before = CountOpenDescriptors();
    VerifierState state(GetTestManifestKey().publicKeyBlob);
    std::string error;
    ASSERT_TRUE(state.VerifyClientFolder(installation.Path(), error)) << error;
    // More than seven new descriptors are held after verification.
    EXPECT_GT(CountOpenDescriptors(), before + 7);  // the folders, manifest, signature, listed files

    state.ResetVerifierState();
    // Reset closes every descriptor verification opened.
    EXPECT_EQ(CountOpenDescriptors(), before);
    EXPECT_FALSE(state.IsVerified());
    EXPECT_EQ(state.GetVerifiedClientFolder(), "");
    EXPECT_FALSE(state.IsLooseFileAllowed((installation.Path() + "/pack/index").c_str()));

    ASSERT_TRUE(state.VerifyClientFolder(installation.Path(), error)) << error;
    installation.Folder().Write("lib/new.py", "x");
    // A verification that fails after an earlier success drops what that success held, just as a
    // reset does.
    EXPECT_FALSE(state.VerifyClientFolder(installation.Path(), error));
    EXPECT_EQ(error, "Archivo no autorizado: lib/new.py");
    EXPECT_EQ(CountOpenDescriptors(), before);
    EXPECT_EQ(state.GetVerifiedClientFolder(), "");
    EXPECT_FALSE(state.IsLooseFileAllowed((installation.Path() + "/pack/index").c_str()));
    EXPECT_FALSE(state.OpenInstallationFile((installation.Path() + "/pack/index").c_str()).IsOpen());
}

TEST(VerifierStateTest, AStateWithdrawsItsRegistration) {
    {
        // Even with an empty key, registering the state and then destroying it must leave no
        // registration behind.
        VerifierState state(std::vector<uint8_t>{});
        SetInstallationFiles(&state);
    }
    EXPECT_EQ(GetInstallationFiles(), nullptr);
}

TEST(VerifierStateTest, FullPathsAreMadeFromTheTextAlone) {
    std::string full;
    // Dots and repeated or trailing separators are resolved as text, without looking at the disk.
    EXPECT_TRUE(GetNormalizedFullPath("/a/b/../c/./d//", full));
    EXPECT_EQ(full, "/a/c/d");
    EXPECT_TRUE(GetNormalizedFullPath("\\A\\B", full));
    EXPECT_EQ(full, "/A/B");  // case is kept
    // ".." at the root stays at the root.
    EXPECT_TRUE(GetNormalizedFullPath("/../../x", full));
    EXPECT_EQ(full, "/x");
    // The root alone, an empty string and null are refused. A slash plus 32766 letters (32767
    // characters) is the longest accepted.
    EXPECT_FALSE(GetNormalizedFullPath("/", full));
    EXPECT_FALSE(GetNormalizedFullPath("", full));
    EXPECT_FALSE(GetNormalizedFullPath(nullptr, full));
    EXPECT_FALSE(GetNormalizedFullPath(("/" + std::string(32767, 'a')).c_str(), full));
    EXPECT_TRUE(GetNormalizedFullPath(("/" + std::string(32766, 'a')).c_str(), full));

    const testsupport::TempFolder folder;
    testsupport::ScopedCurrentFolder inside(folder.Path());
    // A relative path is joined to the current folder before it is normalized.
    EXPECT_TRUE(GetNormalizedFullPath("x/../y", full));
    EXPECT_EQ(full, folder.Path() + "/y");
}

}  // namespace
