#pragma once
// Walks one folder and hands its sub-folders and files to a derived class. Entries come in
// name order; names beginning with "." are skipped, and so are files without a "." in their
// name. Paths use "/" ("\" given by callers is read as "/").
#include <string>
#include <vector>

#include "platform/os/File.h"

class CDir {
public:
    CDir() = default;
    virtual ~CDir() { Destroy(); }
    CDir(const CDir&) = delete;
    CDir& operator=(const CDir&) = delete;

    // Walks the folder at path once. With checkExtension, a file is passed on only when its
    // extension (the text after the first ".") is accepted by the filter: "a;b" accepts
    // exactly a or exactly b, any other filter is one extension compared without regard to
    // ASCII case. False as soon as a handler answers false; true otherwise, also when the
    // folder cannot be read.
    bool Create(const char* filter, const char* path, bool checkExtension);
    void Destroy();

protected:
    // path ends with "/" (or is empty for the current folder). False stops the walk.
    virtual bool OnFolder(const char* filter, const char* path, const char* name) = 0;
    virtual bool OnFile(const char* path, const char* name) = 0;

private:
    std::vector<os::FolderEntry> m_entries;
};
