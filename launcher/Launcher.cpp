#include "launcher/Launcher.h"

#include <cerrno>
#include <cstring>

#include "engine/base/Log.h"
#include "platform/os/ChildProcess.h"
#include "verifier/VerifierState.h"

namespace {

constexpr char kVerifyOnly[] = "--verify-only";
constexpr char kNotVerifiedCaption[] = "Lumo - Verificacion";
constexpr char kNotVerifiedAdvice[] = "\nReinstala la version oficial de Lumo. No se borro ningun archivo.";
constexpr char kNotStartedCaption[] = "Lumo";
constexpr char kNotStartedText[] = "No se pudo iniciar el cliente verificado.";

}  // namespace

bool IsVerifyOnlyCommand(int argc, const char* const argv[]) {
    return argc == 2 && argv[1] && std::strcmp(argv[1], kVerifyOnly) == 0;
}

int RunLauncher(bool verifyOnly, const std::function<bool(std::string& error)>& verify, const VerifierState& state) {
    std::string error;
    if (!verify(error)) {
        LogErrorBox((error + kNotVerifiedAdvice).c_str(), kNotVerifiedCaption);
        return kLauncherExitNotVerified;
    }
    if (verifyOnly) return kLauncherExitDone;

    // The client runs from the very file that was verified under its name, never by a path
    // whose target could have changed since, in the folder that was verified.
    const std::string client = state.GetVerifiedClientFolder() + "/" + kClientProgramName;
    const os::File program = state.OpenInstallationFile(client.c_str());
    const int process = program.IsOpen() ? os::StartProgram(program, {client}, state.GetHeldClientFolder()) : -1;
    if (process < 0) {
        TraceError("RunLauncher: the client does not start [%s: %s]", client.c_str(),
                   program.IsOpen() ? std::strerror(errno) : "not verified");
        LogErrorBox(kNotStartedText, kNotStartedCaption);
        return kLauncherExitNotStarted;
    }
    // However the client ends, the launcher's work is done.
    int clientExitCode = 0;
    os::WaitForProgram(process, clientExitCode);
    return kLauncherExitDone;
}
