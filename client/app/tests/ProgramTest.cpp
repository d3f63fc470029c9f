// The real program in generated installations signed with this build's own key.
#include "client/app/ProgramEntry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

#include "client/app/SelfTest.h"
#include "client/app/tests/ClientInstallation.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::ClientInstallation;

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string privateKey = TORVA2_BUILD_PRIVATE_KEY;
        if (privateKey.empty()) GTEST_SKIP() << "the build was given a key: nothing to sign installations with";
        m_privateKey = ReadBytes(privateKey);
        ASSERT_FALSE(m_privateKey.empty()) << privateKey;
        fs::copy_file(TORVA2_CLIENT_PROGRAM, m_installation.Folder() / "torva2", fs::copy_options::overwrite_existing);
    }

    // Runs the installed program with these arguments, its input from /dev/null; answers its
    // exit code (-1 when it could not be run) and keeps what it wrote to its error stream.
    int Run(const std::vector<std::string>& arguments) {
        const std::string program = m_installation.Folder() / "torva2";
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);

        const std::string errors = m_output / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t child = -1;
        const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (failed != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        m_errors = m_output.Read("stderr.txt");
        return WEXITSTATUS(status);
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
              "Pack pack/root: 1 resources\n"
              "Pack pack/ui: 2 resources\n"
              "Python zip imports OK\n"
              "OK: 2 packages, 3 readable resources, 0 rejected resources\n");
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
