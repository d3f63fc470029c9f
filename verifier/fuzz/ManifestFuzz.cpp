// Feeds arbitrary bytes to the manifest parser as they would come from "lumo.manifest" once its
// signature has been checked (the parser never sees unsigned bytes in the programs, but a
// signing key in the wrong hands, or a bug in the signer, must still not crash it).
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "verifier/Manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A buffer of exactly the input's length, so a read past the end is seen.
    const std::vector<uint8_t> bytes(data, data + size);
    std::vector<ManifestEntry> entries;
    std::set<std::string> listed;
    std::string error;
    if (ParseManifest(bytes, entries, listed, error)) {
        // A parsed manifest lists each path once, in order, and every entry is in the set.
        if (listed.size() != entries.size()) __builtin_trap();
        for (const ManifestEntry& entry : entries) {
            if (listed.count(entry.path) != 1) __builtin_trap();
        }
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
