// The real program in generated installations signed with this build's own key.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/app/ProgramEntry.h"
#include "client/app/SelfTest.h"
#include "client/app/tests/ClientInstallation.h"
#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ClientInstallation;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string privateKey = TORVA2_BUILD_PRIVATE_KEY;
        if (privateKey.empty()) GTEST_SKIP() << "the build was given a key: nothing to sign installations with";
        m_privateKey = testsupport::ReadWholeFile(privateKey);
        ASSERT_FALSE(m_privateKey.empty()) << privateKey;
        fs::copy_file(TORVA2_CLIENT_PROGRAM, m_installation.Folder() / "torva2", fs::copy_options::overwrite_existing);
    }

    // Runs the installed program with these arguments, its input from /dev/null; answers its
    // exit code (-1 when it could not be run) and keeps what it wrote to its error stream.
    int Run(const std::vector<std::string>& arguments) {
        const int exitCode =
            testsupport::RunProgramFile(m_installation.Folder() / "torva2", arguments, m_output / "stderr.txt");
        m_errors = m_output.Read("stderr.txt");
        return exitCode;
    }

    bool Sign() const { return m_installation.SignWith(m_privateKey); }

    ClientInstallation m_installation{
        "f = open('ran.txt', 'w')\n"
        "f.write(repr((__DEBUG__, __COMMAND_LINE__)))\n"
        "f.close()\n"};
    testsupport::TempFolder m_output;
    std::vector<uint8_t> m_privateKey;
    std::string m_errors;
};

TEST_F(ProgramTest, SelfTestPassesOnAGeneratedInstallation) {
    ASSERT_TRUE(Sign());
    EXPECT_EQ(Run({kSelfTestSwitch}), kSelfTestPassed) << m_errors;
    EXPECT_EQ(m_installation.Folder().Read("lumo-selftest.txt"),
              "Pack pack/root: 2 resources\n"
              "Pack pack/ui: 2 resources\n"
              "Python zip imports OK\n"
              "OK: 2 packages, 4 readable resources, 0 rejected resources\n");
}

TEST_F(ProgramTest, TheClientRunsItsSystemScriptWithTheJoinedArguments) {
    ASSERT_TRUE(Sign());
    // The pause switch waits for a line only on a terminal; here the input is /dev/null.
    EXPECT_EQ(Run({"--pause-before-create-window", "a b", ""}), kClientExitDone) << m_errors;
    EXPECT_EQ(m_installation.Folder().Read("ran.txt"), "(1, '--pause-before-create-window \"a b\" \"\"')");
    // No error line (a sanitizer build adds its own report at the end).
    const std::string log = m_installation.Folder().Read("syserr.txt");
    EXPECT_EQ(log.find(" :: "), std::string::npos) << log;
}

TEST_F(ProgramTest, ATamperedInstallationEndsWithOneAndTheCheckTextOnTheErrorStream) {
    ASSERT_TRUE(Sign());
    std::string changed = m_installation.Folder().Read("pack/root.velmarix");
    changed.front() ^= 1;
    ASSERT_TRUE(m_installation.Folder().Write("pack/root.velmarix", changed));
    EXPECT_EQ(Run({kSelfTestSwitch}), kClientExitNotVerified);
    EXPECT_NE(m_errors.find("[Lumo - Integridad] Contenido modificado: pack/root.velmarix"), std::string::npos)
        << m_errors;
    EXPECT_FALSE(m_installation.Folder().Exists("lumo-selftest.txt"));
}

}  // namespace
