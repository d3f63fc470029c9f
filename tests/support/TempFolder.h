#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when
// the object goes away.
#include <string>

namespace testsupport {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // The full path of a name inside the folder.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // Writes a file (creating missing folders); mode as for chmod.
    bool Write(const std::string& name, const std::string& content, unsigned mode = 0644) const;
    // The whole file, or "" when it cannot be read.
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;

private:
    std::string m_path;
};

// Changes the current folder for the lifetime of the object.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::string& path);
    ~ScopedCurrentFolder();
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::string m_previous;
};

}  // namespace testsupport
