#include "verifier/VerifyInstallation.h"

#include "platform/os/Process.h"
#include "verifier/VerifierState.h"

namespace {

constexpr size_t kMaxProgramPathLength = 32767;

}  // namespace

VerifierState& GetVerifierState() {
    static VerifierState state(GetBuiltInManifestKey());
    return state;
}

bool VerifyInstallation(std::string& error) {
    VerifierState& state = GetVerifierState();
    SetInstallationFiles(nullptr);
    state.ResetVerifierState();
    error.clear();
    const std::string program = os::GetProgramPath();
    if (program.empty() || program.size() > kMaxProgramPathLength) {
        error = "No se encuentra la carpeta del cliente.";
        return false;
    }
    const size_t slash = program.rfind('/');
    if (slash == std::string::npos) {
        error = "Ruta de ejecutable no valida.";
        return false;
    }
    const std::string folder = program.substr(0, slash);
    if (!os::SetCurrentFolder(folder)) {
        error = "No se puede abrir la carpeta del cliente.";
        return false;
    }
    // Libraries are never searched for in the current folder here: the programs are linked
    // without a run path into their own folder, so there is no search path to narrow.
    if (!state.VerifyClientFolder(folder, error)) return false;
    SetInstallationFiles(&state);
    return true;
}
