/*
 * Starts the launcher with the real installation check and the process-wide verifier state.
 */
#include "launcher/Launcher.h"
#include "verifier/VerifierState.h"
#include "verifier/VerifyInstallation.h"

int main(int argc, char* argv[]) {
    return RunLauncher(IsVerifyOnlyCommand(argc, argv), VerifyInstallation, GetVerifierState());
}
