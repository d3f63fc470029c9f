/*
 * Joins the arguments after the program name into one command line and hands it to WinMain, with
 * the installation check and program path.
 */
#include <string>
#include <vector>

#include "client/app/CommandLine.h"
#include "client/app/ProgramEntry.h"
#include "platform/os/Process.h"
#include "verifier/VerifyInstallation.h"

int main(int argc, char* argv[]) {
    const SClientStartUp startUp{VerifyInstallation, os::GetProgramPath()};
    return WinMain(startUp, JoinCommandLine(std::vector<std::string>(argv + 1, argv + argc)));
}
