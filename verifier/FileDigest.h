#pragma once
// SHA-256 of a whole file, read in large blocks from its start until a read delivers nothing.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/os/File.h"
#include "verifier/Manifest.h"

using FileDigest = std::array<uint8_t, kManifestDigestSize>;

enum class DigestResult { Done, ReadError, LongerThanLimit };

// The block size hashing reads with.
inline constexpr size_t kDigestBlockSize = 1048576;

// Hashes file through buffer (grown to kDigestBlockSize). Stops with LongerThanLimit as soon as
// more than limit bytes have come. size receives the number of bytes hashed.
DigestResult DigestFile(const os::File& file, uint64_t limit, std::vector<uint8_t>& buffer, FileDigest& digest,
                        uint64_t& size);
