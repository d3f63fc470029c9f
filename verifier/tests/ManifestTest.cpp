/*
 * Tests ParseManifest on bytes built by SerializeManifest. As the offsets here show, the manifest
 * starts with a 16-byte header: four magic bytes, then a version, a stamp and an entry count as
 * little-endian 32-bit values at offsets 4, 8 and 12. The entries follow. Each failure returns one
 * of four fixed texts, matched word for word here. A parse that passes fills the entries in file
 * order and the set of listed paths. It needs every path to be listable and unique, and the four
 * required entries all present.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "tools/manifest/ManifestTool.h"
#include "verifier/Manifest.h"

namespace {

const char* const kHeaderText = "Version o cabecera del manifiesto no valida.";
const char* const kLengthText = "Longitud de ruta no valida.";
const char* const kEntryText = "Entrada del manifiesto no valida.";
const char* const kIncompleteText = "Manifiesto incompleto o con datos adicionales.";

ManifestEntry Entry(const std::string& path, uint64_t size = 1) {
    ManifestEntry entry;
    entry.path = path;
    entry.size = size;
    // Filling the digest with the path length makes entries tell apart without hashing any file,
    // since the parser only compares bytes.
    entry.digest.fill(static_cast<uint8_t>(path.size()));
    return entry;
}

std::vector<ManifestEntry> RequiredEntries() {
    return {Entry("torva2"), Entry("python27.zip"), Entry("pack/index"), Entry("pack/root.velmarix")};
}

void SetU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    // Writes the value low byte first, so offset 12 with 10001 gets 0x11, 0x27, 0, 0.
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string Parse(const std::vector<uint8_t>& bytes) {
    std::vector<ManifestEntry> entries;
    std::set<std::string> listed;
    std::string error;
    // Yields "ok" or the parser's error text, so each case compares a single string.
    return ParseManifest(bytes, entries, listed, error) ? "ok" : error;
}

std::vector<uint8_t> WithEntry(const ManifestEntry& extra) {
    std::vector<ManifestEntry> entries = RequiredEntries();
    entries.push_back(extra);
    return SerializeManifest(kMinManifestStamp, entries);
}

TEST(ManifestTest, ParsesEntriesInOrder) {
    std::vector<ManifestEntry> written = RequiredEntries();
    // This size sets all eight size bytes to distinct values, so a byte order mix-up would change
    // it.
    written.push_back(Entry("tools/helper.exe", 0x0102030405060708ull));  // code outside the roots
    std::vector<ManifestEntry> entries;
    std::set<std::string> listed;
    std::string error;
    ASSERT_TRUE(ParseManifest(SerializeManifest(kMinManifestStamp, written), entries, listed, error)) << error;
    ASSERT_EQ(entries.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(entries[i].path, written[i].path);
        EXPECT_EQ(entries[i].size, written[i].size);
        EXPECT_EQ(entries[i].digest, written[i].digest);
        EXPECT_EQ(listed.count(written[i].path), 1u);
    }
}

TEST(ManifestTest, HeaderLimits) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"magic", [](auto& b) { b[0] = 'X'; }, kHeaderText},
        {"version 2", [](auto& b) { SetU32(b, 4, 2); }, kHeaderText},
        {"version 0", [](auto& b) { SetU32(b, 4, 0); }, kHeaderText},
        {"stamp 2026092700", [](auto& b) { SetU32(b, 8, 2026092700); }, kHeaderText},
        {"stamp 2026092701", [](auto& b) { SetU32(b, 8, 2026092701); }, "ok"},
        {"stamp 4294967295", [](auto& b) { SetU32(b, 8, 4294967295u); }, "ok"},
        {"count 0", [](auto& b) { SetU32(b, 12, 0); }, kHeaderText},
        {"count 10001", [](auto& b) { SetU32(b, 12, 10001); }, kHeaderText},
        {"header cut short", [](auto& b) { b.resize(15); }, kHeaderText},
        {"count above the entries", [](auto& b) { SetU32(b, 12, 5); }, kLengthText},
        {"count below the entries", [](auto& b) { SetU32(b, 12, 3); }, kIncompleteText},
        {"one byte after the last entry", [](auto& b) { b.push_back(0); }, kIncompleteText},
        {"last digest cut short", [](auto& b) { b.pop_back(); }, kEntryText},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = SerializeManifest(kMinManifestStamp, RequiredEntries());
        c.change(bytes);
        EXPECT_EQ(Parse(bytes), c.expected) << c.name;
    }
}

TEST(ManifestTest, TenThousandEntriesPass) {
    std::vector<ManifestEntry> entries = RequiredEntries();
    char name[32];
    // The names run pack/f00004 and up. Reaching kMaxManifestEntries exactly must pass, while the
    // header case above refuses 10001.
    while (entries.size() < kMaxManifestEntries) {
        std::snprintf(name, sizeof(name), "pack/f%05zu", entries.size());
        entries.push_back(Entry(name));
    }
    EXPECT_EQ(Parse(SerializeManifest(kMinManifestStamp, entries)), "ok");
}

TEST(ManifestTest, PathLengths) {
    EXPECT_EQ(Parse(WithEntry(Entry("pack/" + std::string(215, 'a')))), "ok");
    // 221 bytes is over the limit, and an empty path is refused the same way.
    EXPECT_EQ(Parse(WithEntry(Entry("pack/" + std::string(216, 'a')))), kLengthText);
    EXPECT_EQ(Parse(WithEntry(Entry(""))), kLengthText);
    // A length that runs past the end of the manifest.
    std::vector<uint8_t> bytes = WithEntry(Entry("pack/x"));
    // "pack/x" has 6 bytes. Cutting its 8 size bytes, 32 digest bytes and 3 path bytes leaves a
    // length that runs past the end.
    bytes.resize(bytes.size() - 8 - 32 - 3);
    EXPECT_EQ(Parse(bytes), kEntryText);
}

TEST(ManifestTest, EntriesThatCannotBeListed) {
    for (const char* path : {"pack/Index2", "pack\\x", "pack//x", "pack/x/", "/pack/x", "pack/./x", "pack/../x",
                             "pack/x.", "pack/x ", "readme.txt", "pack/hesap1.cfg", "pack/hesap4.cfg", "pack/aux",
                             "pack/con.txt", "bgm/com1", "lib/lpt9.py", "mark/guild.tga"}) {
        EXPECT_EQ(Parse(WithEntry(Entry(path))), kEntryText) << path;
    }
    // A path already listed among the required entries is refused the second time.
    EXPECT_EQ(Parse(WithEntry(Entry("pack/index"))), kEntryText);  // listed twice
    for (const char* path : {"pack/com0", "pack/comx", "miles/mss.asi", "libfoo.so.2"}) {
        // Code files outside the roots, such as libfoo.so.2 at the top, may be listed.
        EXPECT_EQ(Parse(WithEntry(Entry(path))), "ok") << path;
    }
}

TEST(ManifestTest, EveryRequiredEntryMustBeListed) {
    for (size_t missing = 0; missing < 4; ++missing) {
        std::vector<ManifestEntry> entries = RequiredEntries();
        // Each required entry is dropped in turn, and lib/x.py keeps the count at four. Only the
        // missing required path can cause the failure.
        entries.erase(entries.begin() + static_cast<ptrdiff_t>(missing));
        entries.push_back(Entry("lib/x.py"));
        EXPECT_EQ(Parse(SerializeManifest(kMinManifestStamp, entries)), kIncompleteText) << missing;
    }
}

}  // namespace
