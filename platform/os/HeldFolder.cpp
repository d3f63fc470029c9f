/*
 * Opens folders and files relative to a held folder descriptor, one component at a time with
 * openat and O_NOFOLLOW, so no path leaves the held folder or passes through a symbolic link.
 * WalkToParent is the shared step: it yields a fresh descriptor of the folder that holds the last
 * name. Each caller uses that descriptor for one call and then closes it, keeping errno from the
 * call that mattered. Listing, making folders and replacing files all work through a descriptor,
 * so renaming the path above the held folder does not change what is touched.
 */
#include "platform/os/HeldFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace os {

namespace {

// New files (O_CREAT) get 0644 less the umask.
int OpenAt(int at, const char* name, int flags) {
    int descriptor;
    // Retried while interrupted by a signal; O_NOFOLLOW makes a link as the last name fail.
    do {
        descriptor = openat(at, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

int OpenFolderAt(int at, const char* name) { return OpenAt(at, name, O_RDONLY | O_DIRECTORY); }

// Walks every component of relative but the last, one folder at a time, never through a link.
// Answers a descriptor of the folder that holds the last component (a new one) and that name.
int WalkToParent(int base, const std::string& relative, std::string& last) {
    if (relative.empty()) {
        errno = EINVAL;
        return -1;
    }
    // Starts from a new descriptor of base itself, so the loop can close each folder it leaves
    // without ever closing base; if this open fails the loop is skipped and -1 comes back.
    int current = OpenFolderAt(base, ".");
    size_t start = 0;
    while (current >= 0) {
        const size_t slash = relative.find('/', start);
        const std::string name = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Empty names (from "a//b" or a trailing slash), "." and ".." are refused, so the walk
        // cannot climb out of base.
        if (name.empty() || name == "." || name == "..") {
            close(current);
            errno = EINVAL;
            return -1;
        }
        if (slash == std::string::npos) {
            last = name;
            return current;
        }
        // Example: "a/b/c" opens a, then b beneath it, and returns b's descriptor with last set to
        // "c"; errno from a failed open survives the close that follows.
        const int next = OpenFolderAt(current, name.c_str());
        const int error = errno;
        close(current);
        errno = error;
        current = next;
        start = slash + 1;
    }
    return -1;
}

EntryKind KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

}  // namespace

HeldFolder::~HeldFolder() { Close(); }

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    if (this != &other) {
        Close();
        m_descriptor = other.m_descriptor;
        other.m_descriptor = -1;
    }
    return *this;
}

bool HeldFolder::Open(const std::string& path) {
    Close();
    m_descriptor = OpenFolderAt(AT_FDCWD, path.c_str());
    return m_descriptor >= 0;
}

bool HeldFolder::OpenBeneath(const HeldFolder& base, const std::string& relative) {
    Close();
    if (relative.empty()) {
        m_descriptor = OpenFolderAt(base.m_descriptor, ".");
        return m_descriptor >= 0;
    }
    std::string last;
    const int parent = WalkToParent(base.m_descriptor, relative, last);
    if (parent < 0) return false;
    m_descriptor = OpenFolderAt(parent, last.c_str());
    const int error = errno;
    close(parent);
    errno = error;
    return m_descriptor >= 0;
}

void HeldFolder::Close() {
    if (m_descriptor >= 0) close(m_descriptor);
    m_descriptor = -1;
}

bool HeldFolder::OpenFile(const std::string& relative, File& file) const {
    file.Close();
    std::string last;
    const int parent = WalkToParent(m_descriptor, relative, last);
    if (parent < 0) return false;
    // Non-blocking only so a FIFO cannot hang the open; the file is made blocking when adopted.
    const int descriptor = OpenAt(parent, last.c_str(), O_RDONLY | O_NONBLOCK);
    const int error = errno;
    close(parent);
    if (descriptor < 0) {
        errno = error;
        return false;
    }
    // AdoptRegularFile takes the descriptor either way and closes it when it is not a regular
    // file.
    return file.AdoptRegularFile(descriptor);
}

bool HeldFolder::GetEntryKind(const std::string& relative, EntryKind& kind) const {
    std::string last;
    const int parent = WalkToParent(m_descriptor, relative, last);
    if (parent < 0) return false;
    struct stat status;
    const bool found = fstatat(parent, last.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    const int error = errno;
    close(parent);
    errno = error;
    if (found) kind = KindOf(status.st_mode);
    return found;
}

ListResult HeldFolder::List(std::vector<HeldFolderEntry>& entries) const {
    entries.clear();
    // A listing of its own, so the held descriptor's position is never moved.
    const int listing = OpenFolderAt(m_descriptor, ".");
    if (listing < 0) return ListResult::CannotList;
    // fdopendir takes over listing, so closedir closes it later; only when fdopendir fails must it
    // be closed here.
    DIR* folder = fdopendir(listing);
    if (!folder) {
        close(listing);
        return ListResult::CannotList;
    }
    ListResult result = ListResult::Complete;
    for (;;) {
        // Cleared first because readdir answers null both at the end and on an error, and only
        // errno tells them apart.
        errno = 0;
        const dirent* entry = readdir(folder);
        if (!entry) {
            if (errno != 0) result = ListResult::Interrupted;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status;
        // An entry removed between readdir and this call fails here and ends the listing as
        // Interrupted.
        if (fstatat(dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            result = ListResult::Interrupted;
            break;
        }
        const bool executable = S_ISREG(status.st_mode) && (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
        entries.push_back({name, KindOf(status.st_mode), executable});
    }
    closedir(folder);
    // Sorted by bytes, so "B" comes before "a"; callers never see the disk's order.
    std::sort(entries.begin(), entries.end(),
              [](const HeldFolderEntry& a, const HeldFolderEntry& b) { return a.name < b.name; });
    return result;
}

bool HeldFolder::MakeFolder(const std::string& relative) const {
    std::string last;
    const int parent = WalkToParent(m_descriptor, relative, last);
    if (parent < 0) return false;
    bool made = mkdirat(parent, last.c_str(), 0755) == 0;
    int error = errno;
    // An existing name counts only when it is a real folder; a link or a file there answers false
    // with ENOTDIR.
    if (!made && error == EEXIST) {
        struct stat status;
        made = fstatat(parent, last.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
        error = made ? 0 : ENOTDIR;
    }
    close(parent);
    errno = error;
    return made;
}

bool HeldFolder::WriteFile(const std::string& relative, const void* bytes, size_t count) const {
    std::string last;
    const int parent = WalkToParent(m_descriptor, relative, last);
    if (parent < 0) return false;
    std::string temporary;
    int descriptor = -1;
    // Names look like ".report.txt.1234.0.tmp"; O_EXCL never reuses an existing file, so only
    // EEXIST moves on to the next of 100 attempts, and any other error stops at once.
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = "." + last + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
        descriptor = OpenAt(parent, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        const int error = errno;
        close(parent);
        errno = error;
        return false;
    }
    File file(descriptor);
    bool written = file.Write(bytes, count);
    struct stat previous;
    // Only a regular file already at the name passes its permission bits on; a link or a missing
    // name leaves the new file at 0644 less the umask.
    if (written && fstatat(parent, last.c_str(), &previous, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(previous.st_mode))
        written = fchmod(file.Descriptor(), previous.st_mode & 07777) == 0;
    // Flushed before the rename, so that once the name points at the new file its bytes are on the
    // disk.
    written = written && fsync(file.Descriptor()) == 0;
    file.Close();
    written = written && renameat(parent, temporary.c_str(), parent, last.c_str()) == 0;
    const int error = errno;
    // errno is saved first, so removing the temporary file does not change what the caller sees.
    if (!written) unlinkat(parent, temporary.c_str(), 0);
    close(parent);
    errno = error;
    return written;
}

}  // namespace os
