#pragma once
// Folders held open and files opened beneath them, in place of the system's handle opens with
// backup and reparse-point semantics and its folder searches.
// Keeps: a held folder stays the folder that was opened, whatever later happens to its path;
// opens beneath it never leave it and follow no symbolic link in any component (a link is what
// a reparse point was); only regular files open as files.
// Does not keep: share modes (Linux cannot stop others from writing, renaming or deleting;
// holding makes sure that what was opened is what is read), or the search order of the disk
// (entries come sorted by name, byte by byte, so a walk repeats).
#include <string>
#include <vector>

#include "platform/os/File.h"

namespace os {

enum class EntryKind { Folder, File, Link, Other };

struct HeldFolderEntry {
    std::string name;
    EntryKind kind;
    bool executable;  // a regular file with any execute bit set
};

enum class ListResult {
    Complete,     // every entry is listed
    CannotList,   // the folder could not be read at all; no entries
    Interrupted,  // the listing broke off; the entries read until then are listed
};

// One open folder; owns its descriptor (close-on-exec), closes it when destroyed. Moves only.
// Failures answer false and leave errno set by the system call that failed.
class HeldFolder {
public:
    HeldFolder() = default;
    ~HeldFolder();
    HeldFolder(HeldFolder&& other) noexcept : m_descriptor(other.m_descriptor) { other.m_descriptor = -1; }
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Closes what was open, then opens the folder at a path (absolute, or relative to the
    // current folder). Fails when the last component is a symbolic link or not a folder.
    bool Open(const std::string& path);
    // Closes what was open, then opens a folder beneath base. relative is "/"-separated names,
    // none of them empty, "." or ".."; "" opens base itself once more.
    bool OpenBeneath(const HeldFolder& base, const std::string& relative);
    void Close();
    bool IsOpen() const { return m_descriptor >= 0; }
    int Descriptor() const { return m_descriptor; }

    // Opens a regular file beneath this folder for reading, by a relative path as for
    // OpenBeneath. A FIFO or device fails without blocking.
    bool OpenFile(const std::string& relative, File& file) const;
    // What a relative path (as for OpenBeneath) names, the last component as it is itself (a
    // link is a link); false when it cannot be reached without following a link, or is missing.
    bool GetEntryKind(const std::string& relative, EntryKind& kind) const;
    // The entries directly inside, without "." and "..", each as it is itself (a link is
    // listed as a link, never followed).
    ListResult List(std::vector<HeldFolderEntry>& entries) const;

    // Makes a folder (mode 0755 less the umask) at a relative path as for OpenBeneath; true
    // when it was made or a folder, not a link, of that name is already there.
    bool MakeFolder(const std::string& relative) const;
    // Replaces the file at a relative path (as for OpenBeneath; its folder must exist) with the
    // bytes: they go to a new file beside it, are flushed to the disk, and that file is renamed
    // over the name (a link there is replaced, never followed). The old file's permission bits
    // are kept; a new file gets 0644 less the umask. False, with the old file untouched and no
    // temporary file left, when any step fails.
    bool WriteFile(const std::string& relative, const void* bytes, size_t count) const;

private:
    int m_descriptor = -1;
};

}  // namespace os
