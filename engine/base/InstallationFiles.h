#pragma once
// What the engine asks of the installation check: whether a loose file may be read, the
// verified client folder, and an open file for an allowed name. The engine never opens an
// installation file by path itself, so what was verified is what is read.
// Until an installation check registers itself, nothing is allowed and nothing opens.
#include <string>

#include "platform/os/File.h"
#include "platform/os/HeldFolder.h"

class IInstallationFiles {
public:
    virtual ~IInstallationFiles() = default;
    // Path relative to the current folder, or absolute. Changes nothing, logs nothing.
    virtual bool IsLooseFileAllowed(const char* path) const = 0;
    // The program folder as the system spells it (its case kept), no trailing "/".
    virtual std::string GetVerifiedClientFolder() const = 0;
    // A readable file for an allowed path; a closed File when it is not allowed or won't open.
    virtual os::File OpenInstallationFile(const char* path) const = 0;
    // The verified program folder held open, beneath which the client writes the files it
    // keeps there itself (the guild marks); null when there is none.
    virtual const os::HeldFolder* GetHeldProgramFolder() const { return nullptr; }
};

// The installation check registers itself after a successful verification; null withdraws it.
// The object is not owned and must outlive its registration.
void SetInstallationFiles(const IInstallationFiles* files);
const IInstallationFiles* GetInstallationFiles();

bool IsLooseFileAllowed(const char* path);
std::string GetVerifiedClientFolder();
os::File OpenInstallationFile(const char* path);
const os::HeldFolder* GetHeldProgramFolder();
