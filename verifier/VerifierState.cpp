/*
 * Runs the installation check and later answers which files of the program folder may be used.
 * VerifyClientFolder resets the state and calls VerifyManifest. That method resolves and opens the
 * folder, reads the manifest and its signature through the held folder, and checks the signature
 * before parsing anything. It then fills m_listed with every listed path, scans for unlisted
 * files, hashes every listed file and only then sets m_verified. IsLooseFileAllowed and
 * OpenInstallationFile turn a name into a path in normal form inside the folder. They answer from
 * m_listed or from the mark-image rule.
 */
#include "verifier/VerifierState.h"

#include <set>
#include <string_view>

#include "platform/os/Process.h"
#include "verifier/FolderScan.h"
#include "verifier/ListedFileCheck.h"
#include "verifier/Manifest.h"
#include "verifier/ManifestRules.h"
#include "verifier/ManifestSignature.h"

namespace {

constexpr size_t kMaxFullPathLength = 32767;
constexpr std::string_view kMarkFolder = "mark/";
constexpr std::string_view kMarkImageExtension = ".tga";
// "mark/" and ".tga" around a name of at least one byte.
constexpr size_t kMinMarkImagePathLength = 10;

}  // namespace

bool GetNormalizedFullPath(const char* name, std::string& full) {
    full.clear();
    // A null or empty name fails with full left empty.
    if (!name || !*name) return false;
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    // After "\" has become "/", a relative name gets the current folder put before it; an empty
    // current folder fails.
    if (path.front() != '/') {
        const std::string current = os::GetCurrentFolder();
        if (current.empty()) return false;
        path = current + "/" + path;
    }
    std::vector<std::string> segments;
    size_t start = 0;
    // "<=" lets a trailing "/" give one last empty segment. "/a/./b/../c" keeps a and c and gives
    // "/a/c"; a ".." with nothing to remove is dropped, so "/../x" gives "/x".
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string segment = path.substr(start, slash - start);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = slash + 1;
    }
    // "/" alone leaves no segments, so full stays empty and the call fails.
    for (const std::string& segment : segments) full += "/" + segment;
    if (full.size() > kMaxFullPathLength) full.clear();
    return !full.empty();
}

// The blob is copied, so the caller's span need not outlive the state.
VerifierState::VerifierState(std::span<const uint8_t> keyBlob) : m_keyBlob(keyBlob.begin(), keyBlob.end()) {}

VerifierState::~VerifierState() {
    // The registration is cleared only when it points at this object, so no other registered state
    // is dropped.
    if (GetInstallationFiles() == this) SetInstallationFiles(nullptr);
}

void VerifierState::ResetVerifierState() {
    // Cleared first, so every query answers no while the rest is torn down.
    m_verified = false;
    m_clientFolder.clear();
    m_listed.clear();
    m_heldFiles.clear();
    m_heldFolders.clear();
    m_clientFolderHeld.Close();
}

bool VerifierState::VerifyClientFolder(const std::string& folder, std::string& error) {
    // Resetting first keeps an earlier success from surviving a new check.
    ResetVerifierState();
    error.clear();
    bool verified = false;
    try {
        verified = VerifyManifest(folder, error);
    } catch (...) {
        error = "No se pudo verificar la instalacion.";
    }
    // A second reset drops whatever was opened before the failing step.
    if (!verified) ResetVerifierState();
    return verified;
}

bool VerifierState::VerifyManifest(const std::string& folder, std::string& error) {
    // Every listed file and every scanned folder stays open: room for them all.
    os::RaiseOpenFileLimit();
    if (!GetNormalizedFullPath(folder.c_str(), m_clientFolder) || !m_clientFolderHeld.Open(m_clientFolder)) {
        error = "Ruta del cliente no valida.";
        return false;
    }
    std::vector<uint8_t> manifest, signature;
    // Both files are read through the held folder and must be 1 byte to their limit long (8 MiB
    // for the manifest, 512 bytes for the signature).
    if (!ReadHeldFile(kManifestFileName, kMaxManifestSize, manifest) ||
        !ReadHeldFile(kManifestSignatureFileName, kMaxManifestSignatureSize, signature)) {
        error = "Falta el manifiesto oficial o su firma.";
        return false;
    }
    if (!VerifyManifestSignature(m_keyBlob, manifest, signature)) {
        error = "Firma del manifiesto no valida.";
        return false;
    }
    std::vector<ManifestEntry> entries;
    std::set<std::string> listed;
    if (!ParseManifest(manifest, entries, listed, error)) return false;
    // Placeholders make every listed path known to the scan's isListed; the verified descriptors
    // replace them after hashing.
    for (const std::string& path : listed) m_listed.emplace(path, os::File());

    const IsListedPath isListed = [this](const std::string& path) { return m_listed.count(path) != 0; };
    // The scan starts at the held folder with an empty relative path and depth 0, and
    // m_heldFolders collects the folders it keeps.
    if (!ScanFolder(m_clientFolderHeld, "", 0, isListed, m_heldFolders, error)) return false;
    if (!HashListedFiles(entries, error)) return false;
    // Set only after every step has passed.
    m_verified = true;
    return true;
}

bool VerifierState::HoldFile(const std::string& path, os::File& file) const {
    if (!m_clientFolderHeld.OpenFile(path, file)) return false;
    file.AdviseSequential();
    return true;
}

bool VerifierState::ReadHeldFile(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes) {
    os::File file;
    uint64_t size = 0;
    // An empty file is refused, like one above the limit.
    if (!HoldFile(path, file) || !file.GetSize(size) || size < 1 || size > limit) return false;
    bytes.resize(size);
    if (!file.ReadAt(bytes.data(), bytes.size(), 0)) return false;
    m_heldFiles.push_back(std::move(file));
    return true;
}

bool VerifierState::HashListedFiles(const std::vector<ManifestEntry>& entries, std::string& error) {
    const OpenListedFile open = [this](const std::string& path, os::File& file) { return HoldFile(path, file); };
    std::vector<os::File> files;
    // files is read by entry index below, and verdict.entry names the failing entry in manifest
    // order.
    const ListedFilesVerdict verdict = CheckListedFiles(entries, open, os::GetUsableCoreCount(), files);
    if (verdict.check != FileCheck::Passed) {
        const std::string& path = entries[verdict.entry].path;
        switch (verdict.check) {
            case FileCheck::Missing:
                error = "Archivo ausente, ocupado o de otro tamano: " + path;
                break;
            case FileCheck::ReadError:
                error = "Error leyendo: " + path;
                break;
            case FileCheck::Longer:
                error = "Error verificando: " + path;
                break;
            case FileCheck::Modified:
                error = "Contenido modificado: " + path;
                break;
            default:
                error = "No se pudo verificar la instalacion.";
                break;
        }
        return false;
    }
    // Each hashed descriptor replaces its path's placeholder, so later reads use the very file
    // that was verified.
    for (size_t i = 0; i < entries.size(); ++i) m_listed[entries[i].path] = std::move(files[i]);
    return true;
}

bool VerifierState::GetInstallationPath(const char* name, std::string& path) const {
    std::string full;
    if (!GetNormalizedFullPath(name, full)) return false;
    // The trailing "/" stops "/games/client2/x" from matching the folder "/games/client"; the
    // folder itself does not match either.
    const std::string prefix = m_clientFolder + "/";
    if (full.compare(0, prefix.size(), prefix) != 0) return false;
    // The folder part must match case for case, as it was spelled at the check; the rest is put in
    // normal form, so "PACK/Index" becomes "pack/index".
    path = NormalizeManifestPath(std::string_view(full).substr(prefix.size()));
    return IsValidManifestPath(path);
}

bool VerifierState::IsLooseFileAllowed(const char* name) const {
    std::string path;
    if (!m_verified || !GetInstallationPath(name, path)) return false;
    // Before a successful check, nothing is allowed.
    return m_listed.count(path) != 0 || IsMarkImage(path);
}

bool VerifierState::IsMarkImage(const std::string& path) const {
    const std::string_view view = path;
    // "mark/a.tga" is the shortest match at 10 bytes; a "/" after "mark/" refuses subfolders.
    if (view.size() < kMinMarkImagePathLength || !view.starts_with(kMarkFolder) ||
        view.find('/', kMarkFolder.size()) != std::string_view::npos || !view.ends_with(kMarkImageExtension)) {
        return false;
    }
    // The walk beneath the held folder refuses a "mark" that is a link; the image itself must
    // be a regular file, not a link.
    os::EntryKind kind;
    return m_clientFolderHeld.GetEntryKind(path, kind) && kind == os::EntryKind::File;
}

std::string VerifierState::GetVerifiedClientFolder() const { return m_verified ? m_clientFolder : std::string(); }

os::File VerifierState::OpenInstallationFile(const char* name) const {
    os::File file;
    std::string path;
    // Unverified, or outside the folder: the default-constructed file is returned.
    if (!m_verified || !GetInstallationPath(name, path)) return file;
    const auto listed = m_listed.find(path);
    if (listed != m_listed.end()) {
        // A second descriptor of the held file that was hashed, not a new open by name.
        listed->second.Duplicate(file);
    } else if (IsMarkImage(path)) {
        m_clientFolderHeld.OpenFile(path, file);
    }
    return file;
}
