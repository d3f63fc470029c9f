/*
 * Holds one registered, unowned IInstallationFiles pointer and forwards each query to it,
 * answering false, "", null or a closed File while none is set.
 */
#include "engine/base/InstallationFiles.h"

namespace {
const IInstallationFiles* g_installationFiles = nullptr;
}

void SetInstallationFiles(const IInstallationFiles* files) { g_installationFiles = files; }

const IInstallationFiles* GetInstallationFiles() { return g_installationFiles; }

bool IsLooseFileAllowed(const char* path) {
    // A null path is refused here, before the implementation sees it.
    return path && g_installationFiles && g_installationFiles->IsLooseFileAllowed(path);
}

std::string GetVerifiedClientFolder() {
    return g_installationFiles ? g_installationFiles->GetVerifiedClientFolder() : std::string();
}

const os::HeldFolder* GetHeldProgramFolder() {
    return g_installationFiles ? g_installationFiles->GetHeldProgramFolder() : nullptr;
}

os::File OpenInstallationFile(const char* path) {
    if (!path || !g_installationFiles) return os::File();
    return g_installationFiles->OpenInstallationFile(path);
}
