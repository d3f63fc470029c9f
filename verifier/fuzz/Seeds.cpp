// Seeds of the manifest target: well-formed manifests written with the manifest tool's writer,
// and near misses made from them.
#include <string>
#include <vector>

#include "tests/support/SeedCorpora.h"
#include "tools/manifest/ManifestTool.h"
#include "verifier/ManifestRules.h"

namespace {

constexpr uint32_t kStamp = 0x78C3B89D;

ManifestEntry Entry(const std::string& path, uint64_t size, uint8_t fill) {
    ManifestEntry entry;
    entry.path = path;
    entry.size = size;
    entry.digest.fill(fill);
    return entry;
}

// The entries an installation must list, each with a size and a digest of its own.
std::vector<ManifestEntry> Required() {
    std::vector<ManifestEntry> entries;
    uint8_t fill = 0x11;
    for (const char* path : kRequiredManifestEntries) {
        entries.push_back(Entry(path, 100u * fill, fill));
        fill = static_cast<uint8_t>(fill + 0x11);
    }
    return entries;
}

void Write(testsupport::SeedCorpora& seeds) {
    const std::vector<ManifestEntry> required = Required();
    seeds.Add("manifest", "minimal", SerializeManifest(kStamp, required));

    std::vector<ManifestEntry> installation = required;
    for (const char* path : {"launcher", "pack/ui.velmarix", "pack/ui_texcache.velmarix", "lib/libfoo.so.1",
                             "miles/mss32.asi", "bgm/login.mp3"})
        installation.push_back(Entry(path, 4096, 0x5A));
    seeds.Add("manifest", "installation", SerializeManifest(kStamp, installation));

    std::vector<ManifestEntry> duplicate = required;
    duplicate.push_back(required.front());
    seeds.Add("manifest", "duplicate", SerializeManifest(kStamp, duplicate));

    std::vector<ManifestEntry> badPath = required;
    badPath.push_back(Entry("pack/../torva2", 1, 0x22));
    seeds.Add("manifest", "bad_path", SerializeManifest(kStamp, badPath));

    std::vector<ManifestEntry> longPath = required;
    longPath.push_back(Entry("pack/" + std::string(215, 'a'), 1, 0x33));
    seeds.Add("manifest", "long_path", SerializeManifest(kStamp, longPath));

    std::vector<uint8_t> trailing = SerializeManifest(kStamp, required);
    trailing.push_back(0);
    seeds.Add("manifest", "trailing", trailing);

    // A count one above the entries that follow (the count is the word after the magic, the
    // version and the stamp).
    std::vector<uint8_t> shortCount = SerializeManifest(kStamp, required);
    ++shortCount[12];
    seeds.Add("manifest", "short_count", shortCount);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
