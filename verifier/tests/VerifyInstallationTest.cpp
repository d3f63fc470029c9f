/*
 * Checks that the built-in manifest key parses, and that verifying an installation whose folder
 * holds no manifest fails with the missing-manifest message and leaves nothing verified.
 */
#include <gtest/gtest.h>

#include "platform/os/Process.h"
#include "tests/support/TempFolder.h"
#include "verifier/ManifestSignature.h"
#include "verifier/VerifierState.h"
#include "verifier/VerifyInstallation.h"

namespace {

TEST(VerifyInstallationTest, TheBuiltInKeyIsAKeyBlob) {
    ManifestKey key;
    EXPECT_TRUE(ParseManifestKeyBlob(GetBuiltInManifestKey(), key));
}

TEST(VerifyInstallationTest, VerifiesTheProgramFolderAndMakesItCurrent) {
    // The test program's folder holds no manifest.
    testsupport::ScopedCurrentFolder restore("/");
    std::string error;
    EXPECT_FALSE(VerifyInstallation(error));
    EXPECT_EQ(error, "Falta el manifiesto oficial o su firma.");
    // Even on failure the call has made the program folder current.
    EXPECT_EQ(os::GetCurrentFolder(), os::GetProgramFolder());
    EXPECT_EQ(GetInstallationFiles(), nullptr);
    EXPECT_FALSE(GetVerifierState().IsVerified());
    EXPECT_EQ(GetVerifiedClientFolder(), "");
}

}  // namespace
