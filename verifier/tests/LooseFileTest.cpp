/*
 * Tests the loose-file rules for the mark folder of a verified installation. After
 * VerifyClientFolder succeeds, IsLooseFileAllowed and OpenInstallationFile accept a .tga with a
 * non-empty name directly inside mark, however its case and separators are spelled. They refuse
 * subfolders, other extensions, missing files, folders, links, fifos and over-long paths. Names
 * are resolved as text against the current folder, so a detour through a linked folder is judged
 * by where the text leads, not where the link leads. Before verification, and after
 * ResetVerifierState, nothing is allowed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/Installation.h"
#include "verifier/VerifierState.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GetTestManifestKey;
using testsupport::TestInstallation;

// Collapses the outcome into one string: "<closed>" when the file is not open or has no size,
// "<unreadable>" when the read fails, and the content otherwise.
std::string ReadAll(const os::File& file) {
    uint64_t size = 0;
    if (!file.IsOpen() || !file.GetSize(size)) return "<closed>";
    std::string bytes(size, '\0');
    return file.ReadAt(bytes.data(), bytes.size(), 0) ? bytes : "<unreadable>";
}

class LooseFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Signing comes first, so the mark files written below are not in the manifest, and
        // verification must still pass with them present.
        ASSERT_TRUE(m_installation.Sign());
        // Guild marks are written by the client while it runs: the check never looks at them.
        const testsupport::TempFolder& folder = m_installation.Folder();
        folder.Write("mark/guild_1.tga", "mark one");
        folder.Write("mark/a.tga", "shortest");
        folder.Write("mark/.tga", "no name");
        folder.Write("mark/sub/x.tga", "too deep");
        folder.Write("mark/x.png", "other kind");
        // "mark/" plus 212 letters plus ".tga" is 221 bytes, one more than the 220 a manifest path
        // may have.
        folder.Write("mark/" + std::string(212, 'l') + ".tga", "path too long");
        // A folder named like an image must be refused.
        fs::create_directory(folder / "mark/folder.tga");
        fs::create_symlink(folder / "mark/guild_1.tga", folder / "mark/link.tga");
        mkfifo((folder / "mark/pipe.tga").c_str(), 0644);
    }

    bool Allowed(const std::string& name) const { return m_state.IsLooseFileAllowed(name.c_str()); }
    std::string Opened(const std::string& name) const { return ReadAll(m_state.OpenInstallationFile(name.c_str())); }

    TestInstallation m_installation;
    VerifierState m_state{GetTestManifestKey().publicKeyBlob};
};

TEST_F(LooseFileTest, MarkImagesDirectlyInsideMarkAreAllowed) {
    const std::string root = m_installation.Path();
    EXPECT_FALSE(Allowed(root + "/mark/guild_1.tga"));  // not verified yet
    std::string error;
    ASSERT_TRUE(m_state.VerifyClientFolder(root, error)) << error;
    // Relative names in the lists below resolve against the installation folder only while this
    // guard keeps it current.
    testsupport::ScopedCurrentFolder inside(root);

    const std::string folderName = fs::path(root).filename().string();
    for (const std::string& name :
         std::vector<std::string>{"mark/guild_1.tga", "MARK\\Guild_1.TGA", "mark/a.tga", "mark/../mark/guild_1.tga",
                                  "../" + folderName + "/mark/guild_1.tga", root + "/mark/guild_1.tga"}) {
        EXPECT_TRUE(Allowed(name)) << name;
        EXPECT_NE(Opened(name), "<closed>") << name;
    }
    EXPECT_EQ(Opened("mark/guild_1.tga"), "mark one");
    for (const std::string& name :
         std::vector<std::string>{"mark/.tga", "mark/sub/x.tga", "mark/x.png", "mark/missing.tga", "mark/folder.tga",
                                  "mark/link.tga", "mark/pipe.tga", "mark/" + std::string(212, 'l') + ".tga", "mark",
                                  "mark/", "../mark/guild_1.tga", root + "x/mark/guild_1.tga"}) {
        EXPECT_FALSE(Allowed(name)) << name;
        EXPECT_EQ(Opened(name), "<closed>") << name;
    }

    // Resetting withdraws what verification allowed.
    m_state.ResetVerifierState();
    EXPECT_FALSE(Allowed("mark/guild_1.tga"));
}

TEST_F(LooseFileTest, NoMarkImageThroughALinkedMarkFolder) {
    const testsupport::TempFolder& folder = m_installation.Folder();
    fs::rename(folder / "mark", folder / "marks");
    // With mark a link to another folder, verification still passes, but no image is allowed
    // through it. Listed files such as pack/index stay allowed.
    fs::create_directory_symlink(folder / "marks", folder / "mark");
    std::string error;
    ASSERT_TRUE(m_state.VerifyClientFolder(m_installation.Path(), error)) << error;
    testsupport::ScopedCurrentFolder inside(m_installation.Path());
    EXPECT_FALSE(Allowed("mark/guild_1.tga"));
    EXPECT_EQ(Opened("mark/guild_1.tga"), "<closed>");
    EXPECT_TRUE(Allowed("pack/index"));
}

TEST_F(LooseFileTest, ADetourIsReadAsTheTextSaysNotWhereALinkLeads) {
    // "away/.." names the program folder by the text, but the system would follow the link
    // and land beside its target, where another pack/index waits.
    const testsupport::TempFolder elsewhere;
    elsewhere.Write("pack/index", "forged");
    fs::create_directory(elsewhere / "inner");
    // The link "away" inside the installation leads to elsewhere/inner.
    fs::create_directory_symlink(elsewhere / "inner", m_installation.Folder() / "away");
    std::string error;
    ASSERT_TRUE(m_state.VerifyClientFolder(m_installation.Path(), error)) << error;
    testsupport::ScopedCurrentFolder inside(m_installation.Path());
    EXPECT_TRUE(Allowed("away/../pack/index"));
    // The content is the installation's own pack/index, not the "forged" file beside the link's
    // target.
    EXPECT_EQ(Opened("away/../pack/index"), "PACK\nroot\n");
    // By text this climbs above the installation folder, so it is refused.
    EXPECT_FALSE(Allowed("away/../../pack/index"));
    EXPECT_FALSE(Allowed("pack/hesap1.cfg"));  // the user's own files are never read loose
}

}  // namespace
