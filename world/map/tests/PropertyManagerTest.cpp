/*
 * Builds a property pack in memory with the pack builder and registers it with a pack manager over
 * in-memory installation files. Then it checks how CPropertyManager registers entries by the CRC
 * in each file, replaces duplicates, reads the reserved CRC list and refuses what it cannot read
 * or parse. Errors go to a temporary file that each test can read back. The log line for a
 * duplicate is checked in a forked child that opens log files of its own.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/VaskPackManager.h"
#include "tests/support/MemoryInstallationFiles.h"
#include "tests/support/TempFolder.h"
#include "tools/pack/PackBuilder.h"
#include "world/map/PropertyManager.h"

namespace {

constexpr const char* kPackName = "pack/property";

// A view of the string's bytes, not a copy, so the string must outlive every use of it.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A property file: the header line, the CRC line, then key and value lines, each ended by CRLF.
std::string PropertyFile(uint32_t crc, const std::string& name) {
    return "KPRT\r\n" + std::to_string(crc) + "\r\nPropertyType Building\r\nPropertyName " + name +
           "\r\nBuildingFile " + name + ".gr2\r\n";
}

std::string ReadAll(FILE* stream) {
    std::string text;
    // Rewound first, since writing leaves the position at the end.
    std::rewind(stream);
    for (int c; (c = std::fgetc(stream)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
}

// The property pack of the installation, also listed with the pack manager as a client's pack
// list would list it. One entry can be marked as compressed, which its bytes are not, so that it
// cannot be read.
class PropertyManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_errors = std::tmpfile();
        // Error output goes into the temporary file for the whole test.
        SetErrorStream(m_errors);
    }
    void TearDown() override {
        // Detached before the file is closed, so nothing writes to a closed stream.
        SetErrorStream(nullptr);
        std::fclose(m_errors);
    }

    void InstallPack(const std::vector<std::pair<std::string, std::string>>& entries,
                     const std::string& unreadable = "") {
        packtool::CPackBuilder builder;
        // An ASSERT in a void helper only leaves the helper, which is why the tests wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        for (const auto& [name, content] : entries) ASSERT_TRUE(builder.Add(name, Bytes(content), PACK_STORAGE_RAW));
        packtool::SPackLayout layout = builder.MakeLayout();
        for (packtool::SIndexRecord& record : layout.records) {
            // Changed in the layout after the builder made it, so the serialized index disagrees
            // with the stored bytes.
            if (std::string(record.name.data()) == unreadable) record.storageType = PACK_STORAGE_LZO;
        }
        m_files.Add(std::string(kPackName) + ".velmarix", packtool::SerializePack(layout));
        ASSERT_TRUE(m_packs.RegisterPack(kPackName, "*", nullptr));
    }

    std::string Errors() { return ReadAll(m_errors); }

    testsupport::MemoryInstallationFiles m_files;
    // Declared after m_files, so it is built after the files and destroyed before them.
    testsupport::ScopedInstallationFiles m_registered{m_files};
    CVaskPackManager m_packs;
    FILE* m_errors = nullptr;
};

TEST_F(PropertyManagerTest, RegistersEveryEntryInIndexOrderAndReadsTheReservedList) {
    ASSERT_NO_FATAL_FAILURE(InstallPack(
        {
            {"property/building/a.prb", PropertyFile(100, "a")},
            {"Property/Reserve", "123\r\n\r\n4294967295\r\n77abc\r\n"},
            {"property/building/b.prb", PropertyFile(200, "b")},
            {"property/building/broken.prb", PropertyFile(300, "broken")},
            {"property/building/notes.txt", "not a property"},
        },
        "property/building/broken.prb"));

    CPropertyManager manager;
    ASSERT_TRUE(manager.Initialize(kPackName));
    CProperty* property = nullptr;
    ASSERT_TRUE(manager.Get(100, &property));
    EXPECT_EQ(property->GetFileName(), "property/building/a.prb");
    ASSERT_TRUE(manager.Get(200, &property));
    SPropertyBuilding building;
    ASSERT_TRUE(PropertyToBuilding(*property, building));
    EXPECT_EQ(building.name, "b");
    // The entry that cannot be read and the file that is no property are skipped.
    EXPECT_FALSE(manager.Get(300, &property));
    // notes.txt yields no property, and no CRC 0 is registered.
    EXPECT_FALSE(manager.Get(0, &property));
    // Reserve lines traced: 123 and 4294967295 are read as written, the blank line is skipped, and
    // 77abc is read as 77.
    EXPECT_EQ(manager.GetReservedCRCs(), (std::set<uint32_t>{123u, 4294967295u, 77u}));
    // The constructed manager is the one Instance returns.
    EXPECT_EQ(&CPropertyManager::Instance(), &manager);
}

TEST_F(PropertyManagerTest, ALaterFileOfTheSameCrcReplacesTheFirstWithALogLine) {
    ASSERT_NO_FATAL_FAILURE(InstallPack({
        {"property/first.prb", PropertyFile(100, "first")},
        {"property/second.prb", PropertyFile(100, "second")},
    }));
    // The line goes to the general log, which only a process that opened its log files has.
    testsupport::TempFolder folder;
    // The child runs the manager, and its result comes back through the exit code.
    const pid_t child = fork();
    if (child == 0) {
        SetErrorStream(nullptr);
        // The log is read from the temporary folder, so the child moves there first; exit code 2
        // reports a failed move.
        if (chdir(folder.Path().c_str()) != 0) _exit(2);
        OpenLogFiles(true);
        CPropertyManager manager;
        CProperty* property = nullptr;
        const bool replaced = manager.Initialize(kPackName) && manager.Get(100, &property) &&
                              property->GetFileName() == "property/second.prb";
        // _exit ends the copied test process without running its exit handlers or flushing its
        // streams.
        _exit(replaced ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit status means something only if the child exited normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(folder.Read("log.txt").find("Property already registered, replace property/first.prb to "
                                          "property/second.prb\n"),
              std::string::npos);
}

TEST_F(PropertyManagerTest, RegisterHandsOutThePropertyAndRefusesWhatItCannotReadOrParse) {
    ASSERT_NO_FATAL_FAILURE(InstallPack({
        {"property/a.prb", PropertyFile(5, "a")},
        {"property/lf.prb", "KPRT\n5\n"},
    }));
    CPropertyManager manager;
    CProperty* property = nullptr;
    // Backslashes and capitals are folded, so the name is stored as property/a.prb.
    ASSERT_TRUE(manager.Register("Property\\A.prb", &property));
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->GetCRC(), 5u);
    EXPECT_EQ(property->GetFileName(), "property/a.prb");
    // Registering the same file again succeeds, here with no output pointer.
    EXPECT_TRUE(manager.Register("property/a.prb"));

    CProperty* untouched = property;
    EXPECT_FALSE(manager.Register("property/missing.prb", &untouched));
    // A file with LF-only line ends is refused.
    EXPECT_FALSE(manager.Register("property/lf.prb", &untouched));
    // Failed calls leave the output pointer as it was.
    EXPECT_EQ(untouched, property);
    EXPECT_FALSE(manager.LoadReservedCRC("property/missing"));
}

TEST_F(PropertyManagerTest, AMissingPackIsReportedAndLeavesTheManagerEmpty) {
    CPropertyManager manager;
    EXPECT_FALSE(manager.Initialize("pack/missing"));
    // The error names the pack without its file extension.
    EXPECT_NE(Errors().find("Cannot open property pack file (filename pack/missing)"), std::string::npos);
    CProperty* property = nullptr;
    EXPECT_FALSE(manager.Get(0, &property));
    EXPECT_TRUE(manager.GetReservedCRCs().empty());
}

}  // namespace
