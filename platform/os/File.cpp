/*
 * Wraps POSIX descriptors in File, which offers whole reads, partial reads and writes, and adds
 * folder listing, existence and removal checks, name matching and atomic replacement. Paths pass
 * through ToSystemPath, so backslash-separated names work. Open keeps only regular files:
 * AdoptRegularFile rejects folders and devices and clears the non-blocking flag Open used.
 * ReadFileBytes and WriteFileAtomically build on File. The atomic write fills a temporary file
 * beside the target, syncs it and renames it over the target.
 */
#include "platform/os/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace os {

namespace {

// Names from the data were written for a system whose separator is "\".
std::string ToSystemPath(const std::string& path) {
    // Every backslash becomes a slash, so "data\maps\a.bin" becomes "data/maps/a.bin".
    std::string converted = path;
    std::replace(converted.begin(), converted.end(), '\\', '/');
    return converted;
}

char LowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Ignores case for ASCII letters only, and a byte-wise compare breaks ties so the order is strict.
// "Readme" sorts before "readme", and both sort before "zeta".
bool ComesBefore(const FolderEntry& left, const FolderEntry& right) {
    const auto lowered = [](const std::string& name) {
        std::string result = name;
        std::transform(result.begin(), result.end(), result.begin(), LowerASCII);
        return result;
    };
    const std::string a = lowered(left.name), b = lowered(right.name);
    if (a != b) return a < b;
    return left.name < right.name;
}

}  // namespace

File::~File() { Close(); }

// A self-move changes nothing. Otherwise the current descriptor is closed and ownership is taken
// from other, which is left closed.
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        m_descriptor = other.Release();
    }
    return *this;
}

bool File::Open(const std::string& path, FileAccess access, FileCreation creation) {
    Close();
    int flags = O_CLOEXEC | O_NONBLOCK;  // non-blocking only so a FIFO cannot hang the open
    flags |= access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY;
    // OpenExisting fails on a missing file. The other modes create it with mode 0644 less the
    // umask, and CreateAlways also truncates.
    if (creation != FileCreation::OpenExisting) flags |= O_CREAT;
    if (creation == FileCreation::CreateAlways) flags |= O_TRUNC;
    int descriptor;
    do {
        descriptor = open(ToSystemPath(path).c_str(), flags, 0644);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return false;
    // A folder, FIFO or device is opened and then refused here, with errno set.
    return AdoptRegularFile(descriptor);
}

// Takes ownership even on failure: the descriptor is closed and errno set to the reason, EISDIR
// for a folder and EINVAL for other non-regular files.
bool File::AdoptRegularFile(int descriptor) {
    Close();
    int error = 0;
    struct stat status;
    if (fstat(descriptor, &status) != 0) {
        error = errno;
    } else if (!S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    } else {
        // Restores blocking mode for normal reads and writes.
        const int current = fcntl(descriptor, F_GETFL);
        if (current < 0 || fcntl(descriptor, F_SETFL, current & ~O_NONBLOCK) != 0) error = errno;
    }
    // close may change errno, so the saved error is put back after it.
    if (error != 0) {
        close(descriptor);
        errno = error;
        return false;
    }
    m_descriptor = descriptor;
    return true;
}

// The copy shares the file offset and status flags. copy is closed first, so it ends closed on
// failure.
bool File::Duplicate(File& copy) const {
    copy.Close();
    if (m_descriptor < 0) {
        errno = EBADF;
        return false;
    }
    // F_DUPFD_CLOEXEC sets close-on-exec as part of the duplication.
    const int descriptor = fcntl(m_descriptor, F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0) return false;
    copy.m_descriptor = descriptor;
    return true;
}

void File::Close() {
    if (m_descriptor >= 0) close(m_descriptor);
    m_descriptor = -1;
}

// The caller now owns the returned descriptor, and this File reads as closed.
int File::Release() {
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    return descriptor;
}

bool File::GetSize(uint64_t& size) const {
    struct stat status;
    if (m_descriptor < 0) {
        errno = EBADF;
        return false;
    }
    if (fstat(m_descriptor, &status) != 0) return false;
    size = static_cast<uint64_t>(status.st_size);
    return true;
}

// Loops because pread may return fewer bytes than asked. It neither uses nor moves the
// descriptor's shared file offset.
bool File::ReadAt(void* bytes, size_t count, uint64_t offset) const {
    auto* cursor = static_cast<uint8_t*>(bytes);
    while (count > 0) {
        const ssize_t done = pread(m_descriptor, cursor, count, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return false;
        if (done == 0) {
            errno = EIO;  // the file ended first
            return false;
        }
        cursor += done;
        count -= static_cast<size_t>(done);
        offset += static_cast<uint64_t>(done);
    }
    return true;
}

// Makes a single pread call; a short count and 0 at end of file both count as success.
bool File::ReadSome(void* bytes, size_t count, uint64_t offset, size_t& done) const {
    done = 0;
    ssize_t result;
    do {
        result = pread(m_descriptor, bytes, count, static_cast<off_t>(offset));
    } while (result < 0 && errno == EINTR);
    if (result < 0) return false;
    done = static_cast<size_t>(result);
    return true;
}

// Only advice; its result is ignored.
void File::AdviseSequential() const {
    if (m_descriptor >= 0) posix_fadvise(m_descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
}

// Writes at the descriptor's current offset and continues after partial writes; a zero-byte write
// counts as failure rather than spinning.
bool File::Write(const void* bytes, size_t count) {
    const auto* cursor = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        const ssize_t done = write(m_descriptor, cursor, count);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        cursor += done;
        count -= static_cast<size_t>(done);
    }
    return true;
}

// An empty path lists the working folder, and entries is cleared even when opening fails.
bool ListFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    entries.clear();
    DIR* folder = opendir(ToSystemPath(path.empty() ? "." : path).c_str());
    if (!folder) return false;
    const int folderDescriptor = dirfd(folder);
    for (const dirent* entry; (entry = readdir(folder)) != nullptr;) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status;
            // When d_type is unknown the entry is examined without following links, so symbolic
            // links are never listed.
            if (fstatat(folderDescriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR || type == DT_REG) entries.push_back({name, type == DT_DIR});
    }
    closedir(folder);
    std::sort(entries.begin(), entries.end(), ComesBefore);
    return true;
}

// lstat does not follow links, so a dangling link still counts as existing.
bool PathExists(const std::string& path) {
    struct stat status;
    return lstat(ToSystemPath(path).c_str(), &status) == 0;
}

bool RemoveFile(const std::string& path) {
    const std::string name = ToSystemPath(path);
    struct stat status;
    // stat follows links, so a link to a regular file passes and unlink removes the link itself.
    // Folders and missing paths give false.
    return stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode) && unlink(name.c_str()) == 0;
}

bool MatchFileName(const std::string& mask, const std::string& name) {
    // Matching ignores case and treats backslash as an ordinary character, so "*.TXT" matches
    // "notes.txt".
    return fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

// Reads at most maxBytes from the start, and a longer file is cut rather than refused. If the file
// shrinks after GetSize, ReadAt fails with EIO, and bytes stays empty on every failure.
bool ReadFileBytes(const std::string& path, std::string& bytes, size_t maxBytes) {
    bytes.clear();
    File file;
    uint64_t size = 0;
    if (!file.Open(path, FileAccess::Read, FileCreation::OpenExisting) || !file.GetSize(size)) return false;
    const size_t count = size < maxBytes ? static_cast<size_t>(size) : maxBytes;
    std::string read(count, '\0');
    if (count > 0 && !file.ReadAt(read.data(), count, 0)) return false;
    bytes = std::move(read);
    return true;
}

namespace {

// Opens a new temporary file beside the target. A file left by an earlier run that died with
// the same process id is removed first; a link in its place is never followed.
int CreateTemporaryBeside(const std::string& target, std::string& temporary) {
    // Naming the file "<target>.<pid>.tmp" in the target's folder keeps the later rename within
    // one file system.
    temporary = target + "." + std::to_string(getpid()) + ".tmp";
    for (int attempt = 0; attempt < 2; ++attempt) {
        int descriptor;
        do {
            descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        } while (descriptor < 0 && errno == EINTR);
        // Returns the new descriptor, or -1 for any error other than an existing name.
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
        // unlink removes a leftover link itself, not its target; if the name exists again on the
        // second attempt, the function gives up.
        if (unlink(temporary.c_str()) != 0) return -1;
    }
    return -1;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const void* bytes, size_t count) {
    const std::string target = ToSystemPath(path);
    std::string temporary;
    File file(CreateTemporaryBeside(target, temporary));
    // When no temporary could be created, the target is left untouched.
    if (!file.IsOpen()) return false;

    bool written = file.Write(bytes, count);
    struct stat previous;
    // Carries over the existing target's permission bits; a new target keeps 0644 less the umask.
    if (written && stat(target.c_str(), &previous) == 0 && S_ISREG(previous.st_mode))
        written = fchmod(file.Descriptor(), previous.st_mode & 07777) == 0;
    // Syncing before the rename puts the new contents on disk before the name points at them.
    written = written && fsync(file.Descriptor()) == 0;
    file.Close();
    // rename replaces the target in one step, so readers see either the old file or the new one.
    if (written && rename(temporary.c_str(), target.c_str()) == 0) return true;

    // On any failure the temporary is removed, and errno is restored to the cause because unlink
    // may change it.
    const int error = errno;
    unlink(temporary.c_str());
    errno = error;
    return false;
}

}  // namespace os
