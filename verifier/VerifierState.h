#pragma once
// The installation check: the signed manifest of the program folder, the scan for unlisted
// files, the size and SHA-256 of every listed file. Every folder and file it opened stays
// open until the state is reset, and later reads of listed files go through those very
// descriptors, so what was verified is what is read, whatever happens to the paths.
// Failures give one fixed text for the user and log nothing.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/base/InstallationFiles.h"
#include "platform/os/File.h"
#include "platform/os/HeldFolder.h"

struct ManifestEntry;

class VerifierState : public IInstallationFiles {
public:
    // keyBlob: the public-key blob the manifest's signature must verify with.
    explicit VerifierState(std::span<const uint8_t> keyBlob);
    ~VerifierState() override;
    VerifierState(const VerifierState&) = delete;
    VerifierState& operator=(const VerifierState&) = delete;

    // Verifies the folder (the program folder as the system spells it). On failure the state
    // is reset and error holds the text to show.
    bool VerifyClientFolder(const std::string& folder, std::string& error);
    // Closes every held folder and file and forgets the folder and the listed paths.
    void ResetVerifierState();
    bool IsVerified() const { return m_verified; }

    // Names relative to the current folder or absolute, in any case, with either separator.
    // Allowed are the listed files, and the guild-mark images: "mark/<name>.tga", a regular
    // file directly inside a real folder "mark" of the program folder.
    bool IsLooseFileAllowed(const char* name) const override;
    // The program folder exactly as the system spells it; "" unless verified.
    std::string GetVerifiedClientFolder() const override;
    // A second descriptor of the held file that was verified under that name; a mark image
    // is opened beneath the held program folder, through no symbolic link.
    os::File OpenInstallationFile(const char* name) const override;
    // The program folder held since the check (closed unless verified).
    const os::HeldFolder& GetHeldClientFolder() const { return m_clientFolderHeld; }
    // The same, null unless verified.
    const os::HeldFolder* GetHeldProgramFolder() const override { return m_verified ? &m_clientFolderHeld : nullptr; }

private:
    bool VerifyManifest(const std::string& folder, std::string& error);
    bool HoldFile(const std::string& path, os::File& file) const;
    bool ReadHeldFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes);
    // On every usable core; the text is the one of the first failing entry in manifest order.
    bool HashListedFiles(const std::vector<ManifestEntry>& entries, std::string& error);
    // The path of a name inside the program folder, in normal form; false outside it.
    bool GetInstallationPath(const char* name, std::string& path) const;
    bool IsMarkImage(const std::string& path) const;

    std::vector<uint8_t> m_keyBlob;
    std::string m_clientFolder;
    std::map<std::string, os::File> m_listed;  // every listed path; its file once verified
    os::HeldFolder m_clientFolderHeld;
    std::vector<os::HeldFolder> m_heldFolders;
    std::vector<os::File> m_heldFiles;  // the manifest and its signature
    bool m_verified = false;
};

// The absolute form of a name: the current folder before a relative one, "\" read as "/",
// ".", ".." and repeated "/" resolved by the text alone, no trailing "/". Case is kept.
// False when nothing is left or the result is longer than 32,767 bytes.
bool GetNormalizedFullPath(const char* name, std::string& full);
