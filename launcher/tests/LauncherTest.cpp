#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/Launcher.h"
#include "platform/os/MessageBox.h"
#include "tests/support/Installation.h"
#include "tests/support/ProgramRun.h"
#include "tools/manifest/ManifestTool.h"
#include "verifier/VerifierState.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::TestInstallation;

constexpr char kNotVerifiedAdvice[] = "\nReinstala la version oficial de Lumo. No se borro ningun archivo.";

// The boxes the launcher shows, caught before they reach the screen or the error stream.
class ShownBoxes {
public:
    ShownBoxes() {
        os::SetMessageBoxHook([this](const char* text, const char* caption, void*) {
            m_boxes.push_back(std::string(caption) + "|" + text);
            return true;
        });
    }
    ~ShownBoxes() { os::SetMessageBoxHook(nullptr); }
    const std::vector<std::string>& Boxes() const { return m_boxes; }

private:
    std::vector<std::string> m_boxes;
};

// The launcher's steps in this process, with an installation signed by the test key.
TEST(LauncherTest, EachFailureShowsItsBoxAndEndsWithItsCode) {
    TestInstallation installation;
    ASSERT_TRUE(installation.Sign());
    VerifierState state(testsupport::GetTestManifestKey().publicKeyBlob);
    const auto verify = [&](std::string& error) { return state.VerifyClientFolder(installation.Path(), error); };

    {
        // Verified, only verifying: nothing is shown or started.
        ShownBoxes shown;
        EXPECT_EQ(RunLauncher(true, verify, state), kLauncherExitDone);
        EXPECT_TRUE(shown.Boxes().empty());
    }
    {
        // The stand-in "torva2" of the test installation is no program the system can run.
        ShownBoxes shown;
        EXPECT_EQ(RunLauncher(false, verify, state), kLauncherExitNotStarted);
        EXPECT_EQ(shown.Boxes(), std::vector<std::string>{"Lumo|No se pudo iniciar el cliente verificado."});
    }
    installation.Folder().Write("lib/extra.py", "x");
    for (const bool verifyOnly : {true, false}) {
        ShownBoxes shown;
        EXPECT_EQ(RunLauncher(verifyOnly, verify, state), kLauncherExitNotVerified);
        EXPECT_EQ(shown.Boxes(), std::vector<std::string>{std::string("Lumo - Verificacion|Archivo no autorizado: "
                                                                      "lib/extra.py") +
                                                          kNotVerifiedAdvice});
    }
}

TEST(LauncherTest, OnlyTheExactSwitchOnlyVerifies) {
    struct Case {
        std::vector<const char*> arguments;
        bool verifyOnly;
    };
    const Case cases[] = {
        {{"launcher", "--verify-only"}, true},      {{"launcher"}, false},
        {{"launcher", "--verify-only "}, false},    {{"launcher", " --verify-only"}, false},
        {{"launcher", "--VERIFY-ONLY"}, false},     {{"launcher", "--verify-only", "x"}, false},
        {{"launcher", "", "--verify-only"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsVerifyOnlyCommand(static_cast<int>(c.arguments.size()), c.arguments.data()), c.verifyOnly)
            << c.arguments.size() << " " << c.arguments.back();
    }
}

// The real program in a temporary installation beside a stand-in client, both listed in a
// manifest signed with this build's own key.
class LauncherProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string privateKey = TORVA2_BUILD_PRIVATE_KEY;
        if (privateKey.empty()) GTEST_SKIP() << "the build was given a key: nothing to sign installations with";
        m_privateKey = testsupport::ReadWholeFile(privateKey);
        ASSERT_FALSE(m_privateKey.empty()) << privateKey;
        const fs::path root = m_installation.Path();
        fs::copy_file(TORVA2_LAUNCHER_PROGRAM, root / "launcher", fs::copy_options::overwrite_existing);
        fs::copy_file(TORVA2_STAND_IN_CLIENT, root / "torva2", fs::copy_options::overwrite_existing);
    }

    bool Sign() const {
        std::string error;
        const bool done = WriteSignedManifest(m_installation.Path(), m_privateKey, kMinManifestStamp, error);
        EXPECT_TRUE(done) << error;
        return done;
    }

    // Runs the installed launcher with these arguments and extra environment; answers its exit
    // code (-1 when it could not be run) and keeps what it wrote to its error stream.
    int Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
        const int exitCode = testsupport::RunProgramFile(m_installation.Folder() / "launcher", arguments,
                                                         m_output / "stderr.txt", environment);
        m_errors = m_output.Read("stderr.txt");
        return exitCode;
    }

    // What the stand-in wrote: its folder, its argument count and its arguments.
    std::string ClientRecord() const { return m_installation.Folder().Read("ran.txt"); }
    std::string ExpectedRecord() const { return m_installation.Path() + "\n1\n" + m_installation.Path() + "/torva2\n"; }

    TestInstallation m_installation;
    TempFolder m_output;
    std::vector<uint8_t> m_privateKey;
    std::string m_errors;
};

TEST_F(LauncherProgramTest, VerifyOnlyAnswersForAGoodAndATamperedFolder) {
    ASSERT_TRUE(Sign());
    EXPECT_EQ(Run({"--verify-only"}), kLauncherExitDone) << m_errors;
    EXPECT_EQ(ClientRecord(), "");

    m_installation.Folder().Write("pack/root.velmarix", std::string(2999, 'r') + "R");
    EXPECT_EQ(Run({"--verify-only"}), kLauncherExitNotVerified);
    EXPECT_NE(m_errors.find(std::string("[Lumo - Verificacion] Contenido modificado: pack/root.velmarix") +
                            kNotVerifiedAdvice),
              std::string::npos)
        << m_errors;
    EXPECT_EQ(Run({}), kLauncherExitNotVerified);
    EXPECT_EQ(ClientRecord(), "");
}

TEST_F(LauncherProgramTest, StartsTheClientInItsFolderWithoutArgumentsAndWaits) {
    ASSERT_TRUE(Sign());
    // The stand-in writes its record only after a while, so a launcher that did not wait
    // would end before the record exists; its own failing exit code is not the launcher's.
    EXPECT_EQ(Run({}, {"STAND_IN_DELAY_MS=300", "STAND_IN_EXIT_CODE=3"}), kLauncherExitDone) << m_errors;
    EXPECT_EQ(ClientRecord(), ExpectedRecord());

    // What is not exactly the switch starts the client, and reaches it no more than the rest.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--verify-only "}, {"--VERIFY-ONLY"}, {"--verify-only", "--connect=elsewhere"}}) {
        fs::remove(m_installation.Folder() / "ran.txt");
        EXPECT_EQ(Run(arguments), kLauncherExitDone) << arguments[0] << m_errors;
        EXPECT_EQ(ClientRecord(), ExpectedRecord()) << arguments[0];
    }
}

TEST_F(LauncherProgramTest, AClientThatCannotBeRunEndsWithTwo) {
    fs::permissions(fs::path(m_installation.Path()) / "torva2", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(Sign());
    EXPECT_EQ(Run({}), kLauncherExitNotStarted);
    EXPECT_NE(m_errors.find("[Lumo] No se pudo iniciar el cliente verificado."), std::string::npos) << m_errors;
    EXPECT_EQ(ClientRecord(), "");
}

}  // namespace
