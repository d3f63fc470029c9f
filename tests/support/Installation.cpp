/*
 * Builds a throwaway installation folder with fixed file contents and signs its manifest with one
 * key pair generated for the whole test program.
 */
#include "tests/support/Installation.h"

#include "tools/manifest/ManifestTool.h"

namespace testsupport {

const TestManifestKey& GetTestManifestKey() {
    // A function-local static runs the key generation once; C++ makes the first initialisation
    // thread-safe.
    static const TestManifestKey key = [] {
        TestManifestKey made;
        MakeManifestKeyPair(made.privateKey, made.publicKeyBlob);
        return made;
    }();
    return key;
}

TestInstallation::TestInstallation() {
    // The literal is split after "\x7f" so the hex escape does not swallow the following letter;
    // mode 0755 makes the file executable.
    m_folder.Write("torva2",
                   "\x7f"
                   "ELF client",
                   0755);
    m_folder.Write("launcher",
                   "\x7f"
                   "ELF launcher",
                   0755);
    m_folder.Write("python27.zip", "PK zip of the standard library");
    m_folder.Write("pack/index", "PACK\nroot\n");
    m_folder.Write("pack/root.velmarix", std::string(3000, 'r'));
    m_folder.Write("pack/hesap1.cfg", "account");
    m_folder.Write("lib/site.py", "import os\n");
    m_folder.Write("bgm/login.mp3", "ID3 music");
    m_folder.Write("readme.txt", "not looked at");
}

bool TestInstallation::Sign() const {
    std::string error;
    // Only success is reported; the error text is dropped.
    return ::WriteSignedManifest(Path(), GetTestManifestKey().privateKey, kMinManifestStamp, error);
}

std::vector<ManifestEntry> TestInstallation::CollectEntries() const {
    std::vector<ManifestEntry> entries;
    std::string error;
    // Entries gathered before a failure are returned as they stand, and the error is ignored.
    CollectManifestEntries(Path(), entries, error);
    return entries;
}

bool TestInstallation::WriteSignedManifest(const std::vector<uint8_t>& manifest) const {
    std::vector<uint8_t> signature;
    std::string error;
    // The && chain stops at the first failure: signing, then the manifest, then its signature, so
    // a failed signing writes nothing.
    return SignManifest(GetTestManifestKey().privateKey, manifest, signature, error) &&
           m_folder.Write(kManifestFileName, std::string(manifest.begin(), manifest.end())) &&
           m_folder.Write(kManifestSignatureFileName, std::string(signature.begin(), signature.end()));
}

}  // namespace testsupport
