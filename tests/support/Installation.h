#pragma once
// A small installation on disk, signed with a key pair made once per test program: the files
// every installation needs, a script library, a sound, a per-user file and a text file the
// check ignores.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "verifier/Manifest.h"

namespace testsupport {

struct TestManifestKey {
    std::vector<uint8_t> privateKey;     // PKCS #8 DER
    std::vector<uint8_t> publicKeyBlob;  // what a verifier is given
};
// Made on first use (a 3072-bit key takes a moment), the same for the whole program.
const TestManifestKey& GetTestManifestKey();

class TestInstallation {
public:
    // Writes the files; nothing is signed yet.
    TestInstallation();

    const TempFolder& Folder() const { return m_folder; }
    const std::string& Path() const { return m_folder.Path(); }

    // Lists the folder's files as the manifest tool does and signs the manifest.
    bool Sign() const;
    // The entries the manifest tool would list now.
    std::vector<ManifestEntry> CollectEntries() const;
    // Writes these manifest bytes and their signature with the test key.
    bool WriteSignedManifest(const std::vector<uint8_t>& manifest) const;

private:
    TempFolder m_folder;
};

}  // namespace testsupport
