// The program's start-up run in this process on signed test installations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/app/CommandLine.h"
#include "client/app/PackList.h"
#include "client/app/ProgramEntry.h"
#include "client/app/SelfTest.h"
#include "client/app/StartUp.h"
#include "client/app/tests/ClientInstallation.h"
#include "client/base/LocaleService.h"
#include "engine/base/FolderInstallationFiles.h"
#include "engine/base/Hash.h"
#include "engine/base/InstallationFiles.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/VaskPack.h"
#include "platform/os/MessageBox.h"
#include "tests/support/CommandLineToken.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tools/pack/PackBuilder.h"
#include "verifier/VerifierState.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ClientInstallation;

// What one run of the program left behind.
struct SRun {
    int exitCode = -1;
    std::vector<std::string> boxes;  // "caption|text"
    std::string errors;              // the error stream before the log file took it over
    std::string log;                 // "syserr.txt"
};

// Runs the program's entry on the folder, checked with the test key (or, given files, taken
// as they are without a check). The current folder, the error stream and the installation
// files are put back afterwards.
SRun RunProgram(const std::string& folder, const std::string& commandLine, const IInstallationFiles* files = nullptr) {
    // Collects the exit code, boxes, error stream and log of one run.
    SRun run;
    // The verifier checks the folder against the test manifest key; it lives on this stack frame
    // and must outlive the start-up callback that captures it.
    VerifierState state(testsupport::GetTestManifestKey().publicKeyBlob);
    // Every message box is recorded as caption|text and answered true without being shown; the
    // hook captures run by reference, so it is removed before returning.
    os::SetMessageBoxHook([&](const char* text, const char* caption, void*) {
        run.boxes.push_back(std::string(caption) + "|" + text);
        return true;
    });
    {
        // The current folder and the error capture are put back at the end of this scope, before
        // the log file is read by its full path.
        testsupport::ScopedCurrentFolder current(folder);
        testsupport::ErrorStreamCapture errors;
        // The callback runs inside WinMain: given files, it installs them unchecked; otherwise it
        // verifies the folder and installs the verifier itself as the installation files, or
        // returns false with the error text filled in.
        const SClientStartUp startUp{[&](std::string& error) {
                                         if (files) {
                                             SetInstallationFiles(files);
                                             return true;
                                         }
                                         if (!state.VerifyClientFolder(folder, error)) return false;
                                         SetInstallationFiles(&state);
                                         return true;
                                     },
                                     folder + "/torva2"};
        run.exitCode = WinMain(startUp, commandLine);
        // The installation files are cleared before the verifier or the given files go out of
        // scope.
        SetInstallationFiles(nullptr);
        run.errors = errors.Text();
    }
    os::SetMessageBoxHook(nullptr);
    // The error-code overload makes a failed check read as absent instead of throwing.
    std::error_code ignored;
    if (fs::exists(folder + "/syserr.txt", ignored)) {
        std::ifstream file(folder + "/syserr.txt");
        run.log.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return run;
}

// Runs on the installation's folder with the verifier's check.
SRun RunProgram(const ClientInstallation& installation, const std::string& commandLine) {
    return RunProgram(installation.Path(), commandLine);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A system script that records what it found in "ran.txt".
constexpr char kRecordingScript[] =
    "import pack, dbg, ime, app, systemSetting\n"
    "missing = []\n"
    "for name in ('grp', 'grpImage', 'wndMgr', 'app', 'chr', 'net', 'fly', 'event', 'eventMgr', 'quest',\n"
    "             'messenger', 'whisper', 'exchange', 'renderTarget', 'chat', 'miniMap', 'guild', 'safebox',\n"
    "             'shop', 'skill', 'player'):\n"
    "    try:\n"
    "        __import__(name)\n"
    "    except ImportError:\n"
    "        missing.append(name)\n"
    "f = open('ran.txt', 'w')\n"
    "f.write(repr((__DEBUG__, __COMMAND_LINE__, missing, pack.Get('ui/loader.py'), pack.Exist('ui/tex.txt'))))\n"
    "f.close()\n";

// ReadPackList fails unless the first line is exactly PACK or FILE, with no other case, trailing
// blank or leading empty line. After it, non-empty lines pair as mount path and pack name, the
// name gaining a pack/ prefix; CRLF endings are taken, blank lines skipped and an unpaired last
// line dropped.
TEST(PackListTest, PairsFollowAFirstLineOfPackOrFile) {
    struct Case {
        std::string text;
        bool read;
        std::vector<std::string> packs;  // "mount|name"
    };
    const Case cases[] = {
        {"PACK\n*\nui\n", true, {"*|pack/ui"}},
        {"FILE\r\n*\r\nui\r\nd:/dorn work/\r\nmodels\r\n", true, {"*|pack/ui", "d:/dorn work/|pack/models"}},
        {"PACK\n*\nui\nstray", true, {"*|pack/ui"}},
        {"PACK\n\n*\n\nui", true, {"*|pack/ui"}},
        {"PACK", true, {}},
        {"pack\n*\nui\n", false, {}},
        {"PACK \n*\nui\n", false, {}},
        {"\nPACK\n*\nui\n", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        // The list starts with an old entry that no expected list holds, so reading replaces the
        // list even when it fails or finds no pairs.
        std::vector<SPackListEntry> packs{{"old", "old"}};
        EXPECT_EQ(ReadPackList(c.text.data(), c.text.size(), packs), c.read) << c.text;
        std::vector<std::string> read;
        for (const SPackListEntry& pack : packs) read.push_back(pack.mountPath + "|" + pack.packName);
        EXPECT_EQ(read, c.packs) << c.text;
    }
}

TEST(StartUpTest, SystemScriptRunsWithTheModulesItHasAndTheCommandLineAsAValue) {
    ClientInstallation installation(kRecordingScript);
    // The extra pack makes ui/tex.txt exist, recorded as the last value 1.
    ASSERT_TRUE(installation.WritePack("ui_texcache", {{"ui/tex.txt", "texture cache"}}));
    ASSERT_TRUE(installation.Sign());
    // This text reaches the script only inside the command line value; the exit call in it is
    // never run.
    const std::string decoded = "say \"x\"\n__import__('sys').exit(7)";
    const std::string line = JoinCommandLine({"-cs", "user", testsupport::EncodeCommandLineToken(decoded)});
    // Cache mode is off before the run, so turning on comes from the start-up.
    ASSERT_FALSE(CTextFileLoader::IsCacheMode());
    const SRun run = RunProgram(installation, line);
    EXPECT_EQ(run.exitCode, kClientExitDone) << run.errors << run.log;
    EXPECT_TRUE(run.boxes.empty());
    // Group text files are read through the packs from now on.
    EXPECT_TRUE(CTextFileLoader::IsCacheMode());
    // The record shows debug on, the decoded command line, net as the only module missing, the
    // loader file's text read through the packs and the extra pack's file found.
    EXPECT_EQ(installation.Folder().Read("ran.txt"),
              "(1, '-cs user say \"x\"\\n__import__(\\'sys\\').exit(7)', ["
              "'net'], 'loaded = 7\\n', 1)");
    EXPECT_EQ(run.log, "");
}

// The script records that the effect module has the registration call, then registers a fly data
// file that does not exist; the run still ends normally and the flying manager logs the failed
// load.
TEST(StartUpTest, TheEffectModuleRegistersIndexedFlyDataWithTheFlyingManager) {
    ClientInstallation installation(
        "import effect\n"
        "f = open('ran.txt', 'w')\n"
        "f.write(repr(hasattr(effect, 'RegisterIndexedFlyData')))\n"
        "f.close()\n"
        "effect.RegisterIndexedFlyData(3, effect.INDEX_FLY_TYPE_FIRE_CRACKER, 'fly/missing.msf')\n");
    ASSERT_TRUE(installation.Sign());
    const SRun run = RunProgram(installation, "");
    EXPECT_EQ(run.exitCode, kClientExitDone) << run.errors << run.log;
    EXPECT_EQ(installation.Folder().Read("ran.txt"), "True");
    EXPECT_NE(run.log.find("CFlyingManager::RegisterIndexFlyData(dwIndex=3, c_szFileName=fly/missing.msf) - Failed to "
                           "load flying data file"),
              std::string::npos)
        << run.log;
}

TEST(StartUpTest, ArgumentsWithBlanksAndLineBreaksReachTheScriptsAsJoined) {
    ClientInstallation installation(kRecordingScript);
    ASSERT_TRUE(installation.Sign());
    // -ncs is passed yet the script sees -cs; the blank and the line break stay inside their words
    // and the quotes around the last word are dropped.
    const SRun run = RunProgram(installation, JoinCommandLine({"-ncs", "a b", "line\nbreak", "\"quoted\""}));
    EXPECT_EQ(run.exitCode, kClientExitDone) << run.errors << run.log;
    EXPECT_TRUE(Contains(installation.Folder().Read("ran.txt"), "(1, '-cs a b line\\nbreak quoted', ["))
        << installation.Folder().Read("ran.txt");
}

TEST(StartUpTest, PackListFileFormIsReadLikePackFormAndALastOddLineIsIgnored) {
    ClientInstallation installation(kRecordingScript);
    // With the FILE form and the stray last line dropped, only ui is mounted: the loader text is
    // found, the texture file is not (0) and nothing is logged.
    ASSERT_TRUE(installation.WritePackList("FILE\r\n*\r\nui\r\nstray"));
    ASSERT_TRUE(installation.Sign());
    const SRun run = RunProgram(installation, "");
    EXPECT_EQ(run.exitCode, kClientExitDone) << run.errors << run.log;
    EXPECT_TRUE(Contains(installation.Folder().Read("ran.txt"), "'loaded = 7\\n', 0)"));
    EXPECT_EQ(run.log, "");
}

// Each case passes the installation check, then fails on a first line other than PACK or FILE, an
// empty list, or a system script that raises. Each ends with the start-up failure code, its line
// in the log and exactly one box whose caption is LOG.
TEST(StartUpTest, FailedStartsAfterTheCheckEndWithThreeAndTheirLogLine) {
    struct Case {
        std::string name;
        std::string packList;
        std::string systemScript;
        std::string logLine;
        std::string box;
    };
    const Case cases[] = {
        {"bad pack list", "PACKS\n*\nui\n", "started = 1\n",
         "Pack/Index has invalid syntax. First line must be 'PACK' or 'FILE'",
         "LOG|Pack Initialization failed. Check log.txt file.."},
        {"empty pack list", "\n", "started = 1\n", "Pack/Index has invalid syntax", "LOG|Pack Initialization failed"},
        {"failing system script", "PACK\n", "raise ValueError('no window')\n", "RunMain Error",
         "LOG|Traceback:\n\nValueError: no window"},
    };
    for (const Case& c : cases) {
        // A new installation for each case keeps one case's log and files out of the next.
        ClientInstallation installation(c.systemScript);
        ASSERT_TRUE(installation.WritePackList(c.packList));
        ASSERT_TRUE(installation.Sign());
        const SRun run = RunProgram(installation, "");
        EXPECT_EQ(run.exitCode, kClientExitStartUpFailed) << c.name;
        EXPECT_TRUE(Contains(run.log, c.logLine)) << c.name << ": " << run.log;
        ASSERT_EQ(run.boxes.size(), 1u) << c.name;
        EXPECT_TRUE(run.boxes[0].starts_with(c.box)) << c.name << ": " << run.boxes[0];
    }
}

// The library file is removed before signing, so the installation still verifies and the failure
// comes from the library check: one box, the missing file named on the error stream and no log
// file made.
TEST(StartUpTest, AMissingLibraryFileEndsWithThreeBeforeTheClientStarts) {
    ClientInstallation installation;
    fs::remove(installation.Folder() / "lib/types.pyc");
    ASSERT_TRUE(installation.Sign());
    const SRun run = RunProgram(installation, "");
    EXPECT_EQ(run.exitCode, kClientExitStartUpFailed);
    EXPECT_EQ(run.boxes, std::vector<std::string>{"LOG|FATAL ERROR!! Python Library file not exist!"});
    EXPECT_TRUE(Contains(run.errors, "CheckPythonLibraryFiles: lib/types.pyc does not exist")) << run.errors;
    EXPECT_FALSE(installation.Folder().Exists("syserr.txt"));
}

// Signing first and then flipping the lowest bit of the pack's last byte keeps its size, so only
// its content differs.
TEST(StartUpTest, ATamperedInstallationEndsWithOneAndTheCheckText) {
    ClientInstallation installation;
    ASSERT_TRUE(installation.Sign());
    // The same size, other bytes.
    std::string changed = installation.Folder().Read("pack/ui.velmarix");
    changed.back() ^= 1;
    ASSERT_TRUE(installation.Folder().Write("pack/ui.velmarix", changed));
    // The check comes before any switch is carried out: neither the self-test nor the locale
    // switch writes its file.
    for (const std::string line : {"", "--lumo-selftest", "--locale"}) {
        const SRun run = RunProgram(installation, line);
        EXPECT_EQ(run.exitCode, kClientExitNotVerified) << line;
        EXPECT_EQ(run.boxes, std::vector<std::string>{"Lumo - Integridad|Contenido modificado: pack/ui.velmarix"});
        EXPECT_FALSE(installation.Folder().Exists("locale.txt"));
        EXPECT_FALSE(installation.Folder().Exists("lumo-selftest.txt"));
    }
}

TEST(StartUpTest, InformationalSwitchesAreCarriedOutThenTheProgramEnds) {
    ClientInstallation installation(kRecordingScript);
    ASSERT_TRUE(installation.Sign());
    const testsupport::TempFolder& folder = installation.Folder();
    // The box each timestamp switch shows.
    const std::string timestampBox =
        "LOG|TORVA2 BINARY DISTRIBUTE VERSION Sun Sep 27 16:08:06 2026\nCOMPILER VERSION(1800)";
    struct Case {
        std::string line;
        bool versionFile;
        bool localeFile;
        size_t timestampBoxes;
    };
    // /timestampXYZ still shows one box, so the timestamp switch matches on its start; in the
    // mixed line the empty quoted word is passed over and each timestamp switch shows its own box.
    const Case cases[] = {
        {"--perforce-revision", true, false, 0},
        {"--locale", false, true, 0},
        {"/timestamp", false, false, 1},
        {"/timestampXYZ", false, false, 1},
        // All are carried out, then the program ends once.
        {"--locale \"\" /timestamp --perforce-revision /timestamp", true, true, 2},
        // The two values are taken, and the scan goes on after them.
        {"--force-set-locale es locale/es --locale", false, true, 0},
    };
    // The output files are removed first, so each case's files are its own; a file that was not
    // written reads back empty.
    for (const Case& c : cases) {
        fs::remove(folder / "torva2.version");
        fs::remove(folder / "locale.txt");
        const SRun run = RunProgram(installation, c.line);
        EXPECT_EQ(run.exitCode, kClientExitDone) << c.line;
        EXPECT_EQ(folder.Read("torva2.version"), c.versionFile ? "r28249\n" : "") << c.line;
        EXPECT_EQ(folder.Read("locale.txt"), c.localeFile ? "service[EUROPE] code_page[1252]" : "") << c.line;
        EXPECT_EQ(run.boxes, std::vector<std::string>(c.timestampBoxes, timestampBox)) << c.line;
        // No case reaches the system script.
        EXPECT_FALSE(folder.Exists("ran.txt")) << c.line;
    }
    // The forced locale name and path from the last case stay set after its run.
    EXPECT_STREQ(LocaleService_GetLocaleName(), "es");
    EXPECT_STREQ(LocaleService_GetLocalePath(), "locale/es");
}

TEST(StartUpTest, WordsThatAreNotExactlyASwitchGoToTheScripts) {
    ClientInstallation installation(kRecordingScript);
    ASSERT_TRUE(installation.Sign());
    const testsupport::TempFolder& folder = installation.Folder();
    // Switches compare exactly and with case: capitals, extra letters, one dash, or the self-test
    // switch followed by another word all go to the scripts unchanged, and no switch's file
    // appears.
    for (const std::string line : {"--LOCALE", "--locale2 -perforce-revision", "--lumo-selftest x", "/TIMESTAMP"}) {
        fs::remove(folder / "ran.txt");
        const SRun run = RunProgram(installation, line);
        EXPECT_EQ(run.exitCode, kClientExitDone) << line << run.errors << run.log;
        EXPECT_TRUE(run.boxes.empty()) << line;
        EXPECT_TRUE(Contains(folder.Read("ran.txt"), "(1, '" + line + "', [")) << line;
        EXPECT_FALSE(folder.Exists("locale.txt") || folder.Exists("torva2.version") ||
                     folder.Exists("lumo-selftest.txt"));
    }
}

TEST(StartUpTest, ForceSetLocaleWithoutItsValuesEndsWithThree) {
    ClientInstallation installation(kRecordingScript);
    ASSERT_TRUE(installation.Sign());
    // The forced locale switch needs two following words; none, or only one as in the second line,
    // fails the start before any script runs, with an invalid-arguments box captioned with the
    // localized application name and the reason on the error stream.
    for (const std::string line : {"--force-set-locale", "--locale --force-set-locale es"}) {
        const SRun run = RunProgram(installation, line);
        EXPECT_EQ(run.exitCode, kClientExitStartUpFailed) << line;
        EXPECT_EQ(run.boxes.back(), std::string(GetLocalizedText(1, "APP_NAME")) + "|Invalid arguments") << line;
        EXPECT_TRUE(Contains(run.errors, "--force-set-locale needs a locale name and a locale path")) << run.errors;
        EXPECT_FALSE(installation.Folder().Exists("ran.txt"));
    }
}

TEST(StartUpTest, APendingPatchStartsTheVerifiedUpdaterInsteadOfTheClient) {
    ClientInstallation installation(kRecordingScript);
    // A pending patch file makes the start run the updater in place of the client; the copied test
    // program writes its working folder, its argument count and its own path to ran.txt.
    ASSERT_TRUE(installation.Folder().Write("newpatch", "pending"));
    // The updater is copied in before signing, so it is part of the verified installation.
    fs::copy_file(TORVA2_STAND_IN_PROGRAM, installation.Folder() / "patchupdater");
    ASSERT_TRUE(installation.Sign());
    SRun run = RunProgram(installation, "");
    EXPECT_EQ(run.exitCode, kClientExitDone) << run.errors;
    // The updater ran in the program folder with its own path alone; the client did not start.
    EXPECT_EQ(installation.Folder().Read("ran.txt"),
              installation.Path() + "\n1\n" + installation.Path() + "/patchupdater\n");
    EXPECT_FALSE(installation.Folder().Exists("syserr.txt"));

    // Without a verified updater the start fails.
    ClientInstallation withoutUpdater(kRecordingScript);
    // Here only the pending patch is written, so the signed installation holds no updater and the
    // start fails before the client or any script runs.
    ASSERT_TRUE(withoutUpdater.Folder().Write("newpatch", "pending"));
    ASSERT_TRUE(withoutUpdater.Sign());
    run = RunProgram(withoutUpdater, "");
    EXPECT_EQ(run.exitCode, kClientExitStartUpFailed);
    EXPECT_TRUE(Contains(run.errors, "/patchupdater is no file of the verified installation")) << run.errors;
    EXPECT_FALSE(withoutUpdater.Folder().Exists("ran.txt"));
}

// The self-test on an installation of two packs (three entries) and the library archive.
class SelfTestTest : public ::testing::Test {
protected:
    // Runs the installation with the self-test switch alone; Report reads the file the self-test
    // writes.
    SRun RunSelfTest() { return RunProgram(installation, kSelfTestSwitch); }
    std::string Report() const { return installation.Folder().Read("lumo-selftest.txt"); }

    ClientInstallation installation;
};

// The report lists each pack with its entry count, then the library import result and a totals
// line; the pass code is returned and no box is shown.
TEST_F(SelfTestTest, EveryEntryReadableAndTheImportsDoneGivesZero) {
    ASSERT_TRUE(installation.Sign());
    const SRun run = RunSelfTest();
    EXPECT_EQ(run.exitCode, kSelfTestPassed) << run.errors;
    EXPECT_EQ(Report(),
              "Pack pack/root: 2 resources\n"
              "Pack pack/ui: 2 resources\n"
              "Python zip imports OK\n"
              "OK: 2 packages, 4 readable resources, 0 rejected resources\n");
    EXPECT_TRUE(run.boxes.empty());
    // No client: no log file, no script ran.
    EXPECT_FALSE(installation.Folder().Exists("syserr.txt"));
}

TEST_F(SelfTestTest, AnEntryThatCannotBeReadIsRejected) {
    // A per-file enciphered entry whose key only the server sends.
    packtool::CPackBuilder builder;
    // txt files get an extension key, so the hybrid-stored txt entry cannot be read without it and
    // is rejected, while the raw py entry counts as readable: 3 packs, 5 readable, 1 rejected.
    builder.SetExtensionKey("txt", {1, 2, 3}, {4, 5, 6});
    const std::string bytes = "secret";
    ASSERT_TRUE(builder.Add("ui/plain.py", std::vector<uint8_t>(bytes.begin(), bytes.end()), PACK_STORAGE_RAW));
    ASSERT_TRUE(builder.Add("ui/keyed.txt", std::vector<uint8_t>(bytes.begin(), bytes.end()), PACK_STORAGE_HYBRID));
    ASSERT_TRUE(builder.Write(installation.Folder() / "pack/keyed.velmarix"));
    ASSERT_TRUE(installation.Sign());
    const SRun run = RunSelfTest();
    EXPECT_EQ(run.exitCode, kSelfTestRejectedEntries) << run.errors;
    // Reject lines come before their pack's summary line, and the packs appear in name order.
    EXPECT_EQ(Report(),
              "REJECT resource ui/keyed.txt in pack/keyed\n"
              "Pack pack/keyed: 2 resources\n"
              "Pack pack/root: 2 resources\n"
              "Pack pack/ui: 2 resources\n"
              "Python zip imports OK\n"
              "OK: 3 packages, 5 readable resources, 1 rejected resources\n");
}

TEST_F(SelfTestTest, EntriesAreListedAndReadByNameAsTheClientReachesThem) {
    // A pack written by hand: a CRC twin (a second entry under the name's CRC), an entry whose
    // stored CRC belongs to another name, one whose stored name is not in normal form, and one
    // stored in capitals under the CRC of its normal form.
    const auto bytes = [](std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    packtool::CPackBuilder builder;
    // Records 0 to 4 follow this order, the second being the twin of the first.
    for (const char* name : {"ui/first.py", "ui/first.py", "ui/wrongcrc.py", "ui/upper.py", "ui/mixed.py"})
        ASSERT_TRUE(builder.Add(name, bytes(name), PACK_STORAGE_RAW));
    packtool::SPackLayout layout = builder.MakeLayout();
    const auto crc = [](std::string_view name) { return GetCRC32(name.data(), name.size()); };
    const auto rename = [](packtool::SIndexRecord& record, std::string_view name) {
        record.name.fill(0);
        name.copy(record.name.data(), name.size());
    };
    // Record 2 carries the CRC of a name it does not have.
    layout.records[2].nameCRC = crc("ui/elsewhere.py");
    // Record 3 is stored in capitals under the CRC of those capitals.
    rename(layout.records[3], "UI/Upper.py");
    layout.records[3].nameCRC = crc("UI/Upper.py");
    // Record 4 is renamed in mixed case but keeps the CRC of its normal form, as asserted.
    rename(layout.records[4], "UI/Mixed.PY");
    ASSERT_EQ(layout.records[4].nameCRC, crc("ui/mixed.py"));
    ASSERT_TRUE(
        packtool::WriteFileBytes(installation.Folder() / "pack/hand.velmarix", packtool::SerializePack(layout)));
    ASSERT_TRUE(installation.Sign());

    const SRun run = RunSelfTest();
    EXPECT_EQ(run.exitCode, kSelfTestRejectedEntries) << run.errors;
    // Five records give four resources, the twin counting once; the entries found under their
    // normal form's CRC are readable, while the two whose CRC differs from it are rejected: 6
    // readable, 2 rejected.
    EXPECT_EQ(Report(),
              "REJECT resource ui/wrongcrc.py in pack/hand\n"
              "REJECT resource UI/Upper.py in pack/hand\n"
              "Pack pack/hand: 4 resources\n"
              "Pack pack/root: 2 resources\n"
              "Pack pack/ui: 2 resources\n"
              "Python zip imports OK\n"
              "OK: 3 packages, 6 readable resources, 2 rejected resources\n");
}

TEST_F(SelfTestTest, APackThatDoesNotOpenStopsTheScan) {
    // The broken pack sorts before root and ui, and the zero totals show the scan stopped at it.
    ASSERT_TRUE(installation.Folder().Write("pack/broken.velmarix", "not a pack at all"));
    ASSERT_TRUE(installation.Sign());
    const SRun run = RunSelfTest();
    EXPECT_EQ(run.exitCode, kSelfTestFailed);
    EXPECT_EQ(Report(), "FAIL pack pack/broken\nFAIL: 0 packages, 0 readable resources, 0 rejected resources\n");
}

TEST_F(SelfTestTest, ALibraryArchiveWithoutTheModulesFails) {
    // The packs still count in full, but the import check fails and the ImportError shows on the
    // error stream.
    ASSERT_TRUE(installation.Folder().Write("python27.zip", "PK not an archive"));
    ASSERT_TRUE(installation.Sign());
    const SRun run = RunSelfTest();
    EXPECT_EQ(run.exitCode, kSelfTestFailed);
    EXPECT_TRUE(
        Report().ends_with("FAIL Python zip imports\nFAIL: 2 packages, 4 readable resources, 0 rejected resources\n"))
        << Report();
    EXPECT_TRUE(Contains(run.errors, "ImportError")) << run.errors;
}

TEST_F(SelfTestTest, AReportThatCannotBeWrittenGivesTen) {
    // A folder at the report's path keeps the report file from being written.
    fs::create_directory(installation.Folder() / "lumo-selftest.txt");
    ASSERT_TRUE(installation.Sign());
    EXPECT_EQ(RunSelfTest().exitCode, kSelfTestReportNotWritable);
}

TEST_F(SelfTestTest, NoPackFileGivesEleven) {
    // A verified installation always holds its root pack; a folder served without the check
    // can lack every pack.
    fs::remove(installation.Folder() / "pack/root.velmarix");
    fs::remove(installation.Folder() / "pack/ui.velmarix");
    // Development files serve the folder as it is, so RunProgram skips the verifier's check.
    CDevelopmentInstallationFiles files(installation.Path());
    const SRun run = RunProgram(installation.Path(), kSelfTestSwitch, &files);
    EXPECT_EQ(run.exitCode, kSelfTestNoPack);
    EXPECT_EQ(Report(), "");
}

}  // namespace
