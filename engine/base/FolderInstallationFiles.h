#pragma once
// Installation files served from a folder on disk without the installation check: an
// allow-list that tests and tools fill in, and a development mode that trusts everything
// below the folder and says so loudly in the error log. The client registers the verifier's
// own implementation instead; neither of these is ever chosen silently.
#include <set>
#include <string>
#include <string_view>

#include "engine/base/InstallationFiles.h"

// A path is resolved against the current folder when relative, made lexically clean ("." and
// ".." folded, "\" read as "/") and must lie below the folder; its part below the folder is
// then put in normal form (ASCII lower case, "/") and opened under the folder by that name.
class CFolderInstallationFiles : public IInstallationFiles {
public:
    // The folder is made absolute against the current folder; its spelling is kept.
    explicit CFolderInstallationFiles(std::string_view folder);

    std::string GetVerifiedClientFolder() const override { return m_folder; }
    os::File OpenInstallationFile(const char* path) const override;

    // The normal-form name of the path below the folder; false when it is not below it.
    bool GetRelativeName(const char* path, std::string& relativeName) const;

private:
    std::string m_folder;
};

// Allows exactly the names added, each taken relative to the folder.
class CAllowListInstallationFiles : public CFolderInstallationFiles {
public:
    using CFolderInstallationFiles::CFolderInstallationFiles;

    // The name is put in normal form ("Pack\Root.Velmarix" allows "pack/root.velmarix").
    void Allow(std::string_view relativeName);
    bool IsLooseFileAllowed(const char* path) const override;

private:
    std::set<std::string> m_allowed;
};

// Allows every file below the folder. Constructing one writes a warning to the error log that
// the installation is not verified.
class CDevelopmentInstallationFiles : public CFolderInstallationFiles {
public:
    explicit CDevelopmentInstallationFiles(std::string_view folder);

    bool IsLooseFileAllowed(const char* path) const override;
};
