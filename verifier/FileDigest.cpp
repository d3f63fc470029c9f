/*
 * Computes the SHA-256 of a file in buffer-sized reads, each made at the offset already hashed. It
 * stops when a read delivers nothing, when a read fails, or as soon as the running total exceeds
 * limit.
 */
#include "verifier/FileDigest.h"

#include <cryptopp/sha.h>

DigestResult DigestFile(const os::File& file, uint64_t limit, std::vector<uint8_t>& buffer, FileDigest& digest,
                        uint64_t& size) {
    // The buffer only ever grows, so a caller's larger buffer is used at its full size.
    if (buffer.size() < kDigestBlockSize) buffer.resize(kDigestBlockSize);
    CryptoPP::SHA256 hash;
    size = 0;
    for (;;) {
        size_t done = 0;
        // The bytes hashed so far serve as the read offset.
        if (!file.ReadSome(buffer.data(), buffer.size(), size, done)) return DigestResult::ReadError;
        if (done == 0) break;
        size += done;
        // Checked before hashing, so the excess bytes are never hashed, though size already counts
        // them.
        if (size > limit) return DigestResult::LongerThanLimit;
        hash.Update(buffer.data(), done);
    }
    hash.Final(digest.data());
    return DigestResult::Done;
}
