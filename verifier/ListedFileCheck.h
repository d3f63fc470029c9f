#pragma once
// The check of every listed file against its manifest entry: its size, then its SHA-256. Files
// are checked on several threads at once, the largest first, yet the verdict is the one a check
// in manifest order gives: the first entry in manifest order that fails decides it. Entries
// after a failure already found are not checked any more.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/File.h"
#include "verifier/Manifest.h"

enum class FileCheck {
    Passed,
    Missing,    // not opened, or of another size
    ReadError,  // a read failed
    Longer,     // more bytes came than listed
    Modified,   // fewer bytes came, or the digest differs
    Failed,     // the check itself could not run (out of memory)
};

// Opens the file of a listed path; false when it cannot be opened. Called from several threads.
using OpenListedFile = std::function<bool(const std::string& path, os::File& file)>;

struct ListedFilesVerdict {
    size_t entry;     // the first entry in manifest order that failed; the entry count when none did
    FileCheck check;  // how it failed; Passed when none did
};

// Checks the entries on up to threads threads, the calling one among them. files receives one
// file per entry, open for every entry that passed.
ListedFilesVerdict CheckListedFiles(const std::vector<ManifestEntry>& entries, const OpenListedFile& open,
                                    unsigned threads, std::vector<os::File>& files);
