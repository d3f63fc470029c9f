#pragma once
// A client installation for start-up tests: the files every installation holds, the build's
// real python27.zip, the script library files, a locale, the pack list and packs made with the
// pack builder. Nothing is signed until Sign (test key) or SignWith (another private key).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/Installation.h"

namespace testsupport {

class ClientInstallation {
public:
    using TEntries = std::map<std::string, std::string>;

    // The root pack holds "system.py" (the given source), the pack "ui" (listed in the pack
    // list under the mount path "*") holds "ui/loader.py" and "ui/data.txt".
    explicit ClientInstallation(const std::string& systemScript = "started = 1\n");

    const TempFolder& Folder() const { return m_installation.Folder(); }
    const std::string& Path() const { return m_installation.Path(); }

    // Writes "pack/<name>.velmarix" with the entries, each of the storage type.
    bool WritePack(const std::string& name, const TEntries& entries, uint8_t storageType = 1) const;
    bool WritePackList(const std::string& text) const { return Folder().Write("pack/index", text); }

    bool Sign() const { return m_installation.Sign(); }
    bool SignWith(const std::vector<uint8_t>& privateKey) const;

private:
    TestInstallation m_installation;
};

}  // namespace testsupport
