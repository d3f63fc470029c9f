/*
 * Builds pack files in memory with CPackBuilder, writes them into a temporary folder, and checks
 * what CVaskPack reads back from them. The fixture makes that folder current and registers an
 * allow-list of installation files, so Create opens only packs written through WritePack. Keys
 * reach the reader in a fixed order: Create receives the pack key in masked form, DecryptKey(seed)
 * unmasks it, and extension keys and supplementary records are handed to GetKeyStore() after
 * Create and before the Get calls that need them. Packs that share one TPackEntryMap compete for
 * each name CRC, and registration order and keying decide which entry serves a name. The tests
 * cover every storage type, CRC checks, header and index validation, name normalisation, lifetime
 * of read data, bounds of GetByEntry, and the Crypto++ digests behind MakePanamaKey.
 */
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#include <cryptopp/tiger.h>
#include <cryptopp/whrlpool.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Constants.h"
#include "engine/base/FolderInstallationFiles.h"
#include "engine/base/Hash.h"
#include "engine/base/MappedFile.h"
#include "engine/base/VaskPack.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/MemoryInstallationFiles.h"
#include "tests/support/TempFolder.h"
#include "tools/pack/PackBuilder.h"

namespace {

using packtool::CPackBuilder;
using packtool::SPackLayout;

// Produces deterministic, seed-dependent test bytes. Because 31 is odd, i * 31 runs through all
// 256 byte values every 256 steps, and i / 251 adds a slow drift. Going from i to i + 256 adds 1
// or 2 on top, so the sequence never repeats with period 256. Example with seed 0: bytes[2] = 62,
// and bytes[251] = (7781 + 1) & 0xFF = 102.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 0) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 31 + i / 251 + seed) & 0xFF);
    return bytes;
}

// Copies the characters of text with no terminator, so Bytes("x") has size 1.
std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Copies file.Size() bytes starting at data. data must be the pointer that Get returned for this
// same file, or the length and the bytes will not belong together.
std::vector<uint8_t> Read(const CMappedFile& file, const void* data) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + file.Size());
}

// The first name of the form prefix<i>suffix for which the test holds.
std::string FindName(const std::string& prefix, const std::string& suffix,
                     const std::function<bool(const std::string&)>& test) {
    // The loop has no upper bound, so it returns only once some index satisfies the predicate.
    // Callers use this to pick the smallest numbered name that lands in a wanted CRC class.
    for (int i = 0;; ++i) {
        const std::string name = prefix + std::to_string(i) + suffix;
        if (test(name)) return name;
    }
}

// CRC-32 over the string's bytes without a terminator. The tests use it to predict the key of a
// name's slot in TPackEntryMap and the hybrid and Panama choices that depend on a name.
uint32_t CRC(const std::string& text) { return GetCRC32(text.data(), text.size()); }

// The builder receives this key unmasked. Readers receive MaskPackKey(kPackKey, kSeed) and must
// call DecryptKey with the same seed before Panama entries can be read.
const packtool::TPackKey kPackKey = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0x01, 0x23, 0x45,
                                     0x67, 0x89, 0xab, 0xcd, 0xef, 0xf0, 0xe1, 0xd2, 0xc3, 0xb4, 0xa5,
                                     0x96, 0x87, 0x78, 0x69, 0x5a, 0x4b, 0x3c, 0x2d, 0x1e, 0x0f};
// The extension key and IV are registered with the builder for hybrid entries. The reader gets
// them only through MakeExtensionKeyBlock and SetExtensionKeys.
const packtool::TBlockKey kBinKey = {0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0x07, 0x18,
                                     0x29, 0x3a, 0x4b, 0x5c, 0x6d, 0x7e, 0x8f, 0x90};
const packtool::TBlockKey kBinIV = {0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78,
                                    0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0};
// The mask seed must be identical in MaskPackKey and DecryptKey for the unmasked key to match the
// one the pack was built with.
constexpr uint32_t kSeed = 0xC0FFEE11;

// Packs on disk in a folder that is the current folder, read through an allow-list.
class VaskPackTest : public ::testing::Test {
protected:
    // Members are built in declaration order. The folder therefore exists before it is made
    // current and before the allow-list is rooted at its path, and m_files exists before
    // m_registered is built from it. Teardown runs in reverse order.
    VaskPackTest() : m_current(m_folder.Path()), m_files(m_folder.Path()), m_registered(m_files) {}

    // Writes pack/<name>.velmarix and allows it.
    void WritePack(const std::string& name, const std::vector<uint8_t>& bytes) {
        // Creates the pack subfolder that WriteFileBytes needs. Nothing happens if it already
        // exists.
        std::filesystem::create_directories(m_folder / "pack");
        // A fatal GoogleTest assertion in a helper returns only from the helper. A failed write
        // leaves the calling test running, and its next Create then fails.
        ASSERT_TRUE(packtool::WriteFileBytes(m_folder / ("pack/" + name + ".velmarix"), bytes));
        // Only allowed paths can be opened. This test file allows the lower-case relative name,
        // and Create still accepts other spellings of it (see the allow-list test).
        m_files.Allow("pack/" + name + ".velmarix");
    }

    testsupport::TempFolder m_folder;
    // Keeps the temporary folder as the current folder, so relative names such as "pack/plain"
    // resolve inside it.
    testsupport::ScopedCurrentFolder m_current;
    CAllowListInstallationFiles m_files;
    // Registers m_files as the installation check. Without a registered check, no pack opens.
    testsupport::ScopedInstallationFiles m_registered;
};

// Builds one pack with an entry of every storage type, twice: once with a plain index and once
// with a packed index. Each entry must read back byte for byte.
TEST_F(VaskPackTest, EveryStorageTypeRoundTripsWithPlainAndPackedIndexes) {
    // Types 4 and 5 choose their cipher by the name's CRC: one name for each of the three.
    std::vector<std::string> hybridNames;
    // The three names end in lowercase .bin, and the extension key is registered as "BIN". A
    // successful read therefore shows the extension key is matched regardless of case.
    for (uint32_t cipher = 0; cipher < 3; ++cipher) {
        hybridNames.push_back(
            FindName("data/hybrid", ".bin", [cipher](const std::string& n) { return CRC(n) % 3 == cipher; }));
    }
    struct Entry {
        std::string name;
        uint8_t type;
        std::vector<uint8_t> bytes;
    };
    // Each entry uses a different Pattern seed, so bytes from one entry can never pass as
    // another's. The 100-byte Panama entry is shorter than the 2048 bytes that Panama enciphers.
    const std::vector<Entry> entries = {
        {"data/raw.txt", PACK_STORAGE_RAW, Bytes("plain text, stored as it is")},
        {"data/lzo.txt", PACK_STORAGE_LZO, Pattern(70000, 1)},
        {"data/keyed.txt", PACK_STORAGE_LZO_KEYED, Pattern(3000, 2)},
        {"data/panama.txt", PACK_STORAGE_PANAMA, Pattern(5000, 3)},
        {"data/short.txt", PACK_STORAGE_PANAMA, Pattern(100, 4)},
        {hybridNames[0], PACK_STORAGE_HYBRID, Pattern(1000, 5)},
        {hybridNames[1], PACK_STORAGE_HYBRID, Pattern(1001, 6)},
        {hybridNames[2], PACK_STORAGE_HYBRID, Pattern(1003, 7)},
        {"data/extra.bin", PACK_STORAGE_HYBRID_SUPPLEMENTARY, Pattern(500, 8)},
    };
    // These 16 bytes are appended on read to data/extra.bin and to no other entry.
    const std::vector<uint8_t> supplementary = Pattern(16, 9);

    // SCOPED_TRACE tags every failure in an iteration with the index kind under test.
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed index" : "plain index");
        CPackBuilder builder;
        builder.SetPackedIndex(packed);
        builder.SetPackKey(kPackKey);
        builder.SetExtensionKey("BIN", kBinKey, kBinIV);
        // Streaming entry.name into the assertion names the entry that the builder rejected.
        for (const Entry& entry : entries) ASSERT_TRUE(builder.Add(entry.name, entry.bytes, entry.type)) << entry.name;
        // The two packs get different file names, so the second write does not replace the first.
        const std::string packName = packed ? "packed" : "plain";
        WritePack(packName, builder.Build());

        TPackEntryMap entryMap;
        CVaskPack pack;
        // The reader is given only the masked form of the key, as a real caller would be.
        const packtool::TPackKey masked = packtool::MaskPackKey(kPackKey, kSeed);
        // The name is passed without its extension, and "d:/ymir work/" is stored as the mount
        // path. Passing false as the fourth argument makes Create refuse the pack, as the
        // allow-list test shows.
        ASSERT_TRUE(pack.Create(entryMap, ("pack/" + packName).c_str(), "d:/ymir work/", true, masked.data()));
        // The reported file name ends in ".Velmarix", whereas the file on disk was written as
        // ".velmarix".
        EXPECT_EQ(pack.GetFileName(), "pack/" + packName + ".Velmarix");
        EXPECT_EQ(pack.GetMountPath(), "d:/ymir work/");
        // Unmasks the key before any Get, because Panama reads fail while the key is still masked.
        ASSERT_TRUE(pack.DecryptKey(kSeed));
        const std::vector<uint8_t> keyBlock = builder.MakeExtensionKeyBlock();
        // Extension keys go in after Create and before the first hybrid read. Without them, a
        // hybrid Get fails.
        pack.GetKeyStore().SetExtensionKeys(keyBlock.data(), static_cast<uint32_t>(keyBlock.size()));
        const std::vector<uint8_t> record = packtool::MakeSupplementaryRecord("data/extra.bin", supplementary);
        // The record carries the entry name and its extra bytes. Get appends those bytes to the
        // stored ones for that entry.
        pack.GetKeyStore().SetSupplementaryData(record.data(), static_cast<uint32_t>(record.size()));

        // All nine names have distinct CRCs, so the shared map holds exactly one slot per entry.
        EXPECT_EQ(entryMap.size(), entries.size());
        for (const Entry& entry : entries) {
            CMappedFile file;
            const void* data = nullptr;
            ASSERT_TRUE(pack.Get(file, entry.name, &data)) << entry.name;
            std::vector<uint8_t> expected = entry.bytes;
            // The supplementary entry reads as its 500 stored bytes followed by the 16 record
            // bytes, 516 bytes in all.
            if (entry.type == PACK_STORAGE_HYBRID_SUPPLEMENTARY) {
                expected.insert(expected.end(), supplementary.begin(), supplementary.end());
            }
            EXPECT_EQ(Read(file, data), expected) << entry.name;
            // Get leaves the mapped file's seek point at the start of the returned data.
            EXPECT_EQ(file.GetCurrentSeekPoint(), data);
        }
    }
}

// MakeLayout yields the stored bytes without serialising them. The stored data stays 5000 bytes,
// the first 2048 differ from the input, and the remaining 2952 are identical to it.
TEST_F(VaskPackTest, PanamaEnciphersOnlyTheFirst2048Bytes) {
    CPackBuilder builder;
    builder.SetPackKey(kPackKey);
    const std::vector<uint8_t> bytes = Pattern(5000);
    ASSERT_TRUE(builder.Add("data/panama.txt", bytes, PACK_STORAGE_PANAMA));
    const SPackLayout layout = builder.MakeLayout();
    ASSERT_EQ(layout.data.size(), 5000u);
    EXPECT_NE(std::vector<uint8_t>(layout.data.begin(), layout.data.begin() + 2048),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2048));
    EXPECT_EQ(std::vector<uint8_t>(layout.data.begin() + 2048, layout.data.end()),
              std::vector<uint8_t>(bytes.begin() + 2048, bytes.end()));
}

TEST_F(VaskPackTest, PanamaNeedsTheUnmaskedKeyAndTheKeyIsUnmaskedOnce) {
    CPackBuilder builder;
    builder.SetPackKey(kPackKey);
    ASSERT_TRUE(builder.Add("data/panama.txt", Pattern(300), PACK_STORAGE_PANAMA));
    WritePack("keyed", builder.Build());
    const packtool::TPackKey masked = packtool::MaskPackKey(kPackKey, kSeed);

    {
        TPackEntryMap entryMap;
        CVaskPack unkeyed;
        // A pack opened without a key still loads its index. Its Panama entries cannot be read,
        // and DecryptKey has nothing to unmask, so it returns false.
        ASSERT_TRUE(unkeyed.Create(entryMap, "pack/keyed", "", true, nullptr));
        CMappedFile file;
        EXPECT_FALSE(unkeyed.Get(file, "data/panama.txt", nullptr));
        EXPECT_FALSE(unkeyed.DecryptKey(kSeed));
    }
    TPackEntryMap entryMap;
    CVaskPack pack;
    // IsKeyed is true as soon as any key is passed, masked or not.
    ASSERT_TRUE(pack.Create(entryMap, "pack/keyed", "", true, masked.data()));
    EXPECT_TRUE(pack.IsKeyed());
    {
        // A masked key would decipher into bytes that only look like data.
        testsupport::ErrorStreamCapture errors;
        CMappedFile file;
        EXPECT_FALSE(pack.Get(file, "data/panama.txt", nullptr));
        // The refused read names the cause in the error stream.
        EXPECT_NE(errors.Text().find("still masked"), std::string::npos);
    }
    ASSERT_TRUE(pack.DecryptKey(kSeed));
    // A second DecryptKey with the same seed returns true and leaves the key unmasked once. The
    // read below would otherwise decipher with a different key and would not match Pattern(300).
    ASSERT_TRUE(pack.DecryptKey(kSeed));  // changes nothing
    EXPECT_TRUE(pack.IsKeyUnmasked());
    CMappedFile file;
    const void* data = nullptr;
    ASSERT_TRUE(pack.Get(file, "data/panama.txt", &data));
    // Pattern(300) with seed 0 is exactly what the builder was given.
    EXPECT_EQ(Read(file, data), Pattern(300));
}

TEST_F(VaskPackTest, SupplementaryEntriesNeedTheirBytesAndHybridEntriesTheirKey) {
    CPackBuilder builder;
    // The key is registered here under lowercase "bin". Test 80 used "BIN", and both spellings
    // serve .bin names.
    builder.SetExtensionKey("bin", kBinKey, kBinIV);
    ASSERT_TRUE(builder.Add("data/extra.bin", Pattern(100), PACK_STORAGE_HYBRID_SUPPLEMENTARY));
    ASSERT_TRUE(builder.Add("data/plain.bin", Pattern(100), PACK_STORAGE_HYBRID));
    WritePack("hybrid", builder.Build());
    TPackEntryMap entryMap;
    CVaskPack pack;
    ASSERT_TRUE(pack.Create(entryMap, "pack/hybrid", "", true, nullptr));
    CMappedFile file;
    EXPECT_FALSE(pack.Get(file, "data/plain.bin", nullptr));  // no extension keys yet

    const std::vector<uint8_t> keyBlock = builder.MakeExtensionKeyBlock();
    pack.GetKeyStore().SetExtensionKeys(keyBlock.data(), static_cast<uint32_t>(keyBlock.size()));
    // With the key block loaded, the hybrid entry reads.
    EXPECT_TRUE(pack.Get(file, "data/plain.bin", nullptr));
    // The supplementary entry still fails because no record has been given for it yet.
    EXPECT_FALSE(pack.Get(file, "data/extra.bin", nullptr));
    const uint8_t one = 0x42;
    // The record is named in capitals but is looked up as "data/extra.bin", so record names are
    // matched regardless of case. The braces build a one-byte span over `one`.
    const std::vector<uint8_t> record = packtool::MakeSupplementaryRecord("DATA/EXTRA.BIN", {&one, 1});
    pack.GetKeyStore().SetSupplementaryData(record.data(), static_cast<uint32_t>(record.size()));
    const void* data = nullptr;
    ASSERT_TRUE(pack.Get(file, "data/extra.bin", &data));
    // The 100 stored bytes plus the 1 supplementary byte give 101. The appended byte sits at index
    // 100.
    EXPECT_EQ(file.Size(), 101u);
    EXPECT_EQ(static_cast<const uint8_t*>(data)[100], one);
}

// Flipping the low bit of every record's dataCRC guarantees that every stored CRC mismatches. Raw
// and LZO entries still read; keyed LZO and Panama entries are refused.
TEST_F(VaskPackTest, DataCRCIsTestedForTypes2And3Only) {
    CPackBuilder builder;
    builder.SetPackKey(kPackKey);
    ASSERT_TRUE(builder.Add("a.raw", Pattern(50), PACK_STORAGE_RAW));
    ASSERT_TRUE(builder.Add("b.lzo", Pattern(50), PACK_STORAGE_LZO));
    ASSERT_TRUE(builder.Add("c.keyed", Pattern(50), PACK_STORAGE_LZO_KEYED));
    ASSERT_TRUE(builder.Add("d.panama", Pattern(50), PACK_STORAGE_PANAMA));
    SPackLayout layout = builder.MakeLayout();
    for (auto& record : layout.records) record.dataCRC ^= 1;
    WritePack("crc", packtool::SerializePack(layout));

    testsupport::ErrorStreamCapture errors;
    TPackEntryMap entryMap;
    CVaskPack pack;
    // Masking and unmasking use the same seed, 0 here, so the key is unmasked before the reads.
    // The return value of DecryptKey is not checked.
    ASSERT_TRUE(pack.Create(entryMap, "pack/crc", "", true, packtool::MaskPackKey(kPackKey, 0).data()));
    pack.DecryptKey(0);
    CMappedFile file;
    EXPECT_TRUE(pack.Get(file, "a.raw", nullptr));
    EXPECT_TRUE(pack.Get(file, "b.lzo", nullptr));
    EXPECT_FALSE(pack.Get(file, "c.keyed", nullptr));
    EXPECT_FALSE(pack.Get(file, "d.panama", nullptr));
    // CRC refusals write nothing to the error stream, unlike decode failures.
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(VaskPackTest, UndecodableEntriesLogTheirName) {
    CPackBuilder builder;
    // Both entries are stored raw, and their records are relabelled below. Get then tries to
    // decode plain bytes as LZO and as keyed LZO, and both decodes fail.
    ASSERT_TRUE(builder.Add("broken.lzo", Pattern(50), PACK_STORAGE_RAW));
    ASSERT_TRUE(builder.Add("broken.keyed", Pattern(50), PACK_STORAGE_RAW));
    SPackLayout layout = builder.MakeLayout();
    layout.records[0].storageType = PACK_STORAGE_LZO;
    layout.records[1].storageType = PACK_STORAGE_LZO_KEYED;
    WritePack("broken", packtool::SerializePack(layout));

    TPackEntryMap entryMap;
    CVaskPack pack;
    ASSERT_TRUE(pack.Create(entryMap, "pack/broken", "", true, nullptr));
    // Capture starts after Create, so only the log lines from the two Get calls are checked.
    testsupport::ErrorStreamCapture errors;
    CMappedFile file;
    EXPECT_FALSE(pack.Get(file, "broken.lzo", nullptr));
    EXPECT_FALSE(pack.Get(file, "broken.keyed", nullptr));
    EXPECT_NE(errors.Text().find("Failed to decompress : broken.lzo"), std::string::npos);
    EXPECT_NE(errors.Text().find("Failed to encrypt : broken.keyed"), std::string::npos);
}

// Each case changes a valid two-entry layout before serialising it, or the bytes afterwards.
// Create must then fail and leave the map, the index entries and IsExist empty, and it must log
// the expected text.
TEST_F(VaskPackTest, BrokenHeadersAndIndexesRefuseTheWholePack) {
    const auto good = [] {
        CPackBuilder builder;
        builder.Add("data/a.txt", Pattern(100), PACK_STORAGE_RAW);
        builder.Add("data/b.txt", Pattern(100), PACK_STORAGE_LZO);
        return builder.MakeLayout();
    };
    struct Case {
        const char* what;
        std::function<void(SPackLayout&)> layout;
        std::function<void(std::vector<uint8_t>&)> bytes;
        const char* logged;
    };
    // "17 bytes" is one short of the 18-byte smallest pack. Length 11 is below the 12-byte plain
    // index. A 32-bit sum of the 6-byte header and 0xFFFFFFFE wraps to 4, so the pack must refuse
    // that case as well as the plain oversized length. Count 1,000,001 is one above the largest
    // count accepted, count 3 claims more records than the index holds, and removing the last byte
    // cuts entry 1's data short.
    const Case cases[] = {
        {"empty file", nullptr, [](auto& b) { b.clear(); }, "Cannot open pack index file! pack/test"},
        {"17 bytes", nullptr, [](auto& b) { b.resize(17); }, "Pack index file header error! pack/test"},
        {"two-byte code", [](auto& l) { l.twoCC = 0x0C5B; }, nullptr,
         "Pack file header error! (TWOCC MISMATCH) pack/test"},
        {"index length 11", [](auto& l) { l.indexLength = 11; }, nullptr, "index length 11"},
        {"index length past the file", [](auto& l) { l.indexLength = 100000; }, nullptr, "index length 100000"},
        {"index length wraps", [](auto& l) { l.indexLength = 0xFFFFFFFE; }, nullptr, "index length"},
        {"fourcc",
         [](auto& l) {
             // Any four bytes other than the expected code trigger this refusal.
             l.fourCC = {'A', 'B', 'C', 'D'};
         },
         nullptr, "Pack index file fourcc error! pack/test"},
        {"version", [](auto& l) { l.version = 3; }, nullptr, "Pack index file version error! pack/test"},
        {"count 1,000,001", [](auto& l) { l.entryCount = 1000001; }, nullptr,
         "Pack index file size error! pack/test, indexCount 1000001"},
        {"count -1", [](auto& l) { l.entryCount = -1; }, nullptr,
         "Pack index file size error! pack/test, indexCount -1"},
        {"count past the index", [](auto& l) { l.entryCount = 3; }, nullptr,
         "Pack index file size error! pack/test, indexCount 3"},
        {"name without terminator", [](auto& l) { l.records[1].name.fill('x'); }, nullptr, "entry 1"},
        {"position + size overflow", [](auto& l) { l.records[1].dataPosition = INT32_MAX; }, nullptr, "entry 1"},
        {"negative position", [](auto& l) { l.records[1].dataPosition = -1; }, nullptr, "entry 1"},
        {"negative size", [](auto& l) { l.records[1].storedSize = -5; }, nullptr, "entry 1"},
        {"storage type 6", [](auto& l) { l.records[1].storageType = 6; }, nullptr, "entry 1"},
        {"truncated file", nullptr, [](auto& b) { b.pop_back(); }, "entry 1"},
        {"packed index that does not decode", [](auto& l) { l.packedIndex = true; }, [](auto& b) { b[6 + 12] ^= 0xFF; },
         "packed index"},
    };
    // Counting the cases guards against the table silently running fewer of them. The expected
    // total must change whenever a case is added or removed.
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SPackLayout layout = good();
        if (c.layout) c.layout(layout);
        // Layout changes are applied before serialising and byte changes after it, so a case can
        // damage either level or both.
        std::vector<uint8_t> bytes = packtool::SerializePack(layout);
        if (c.bytes) c.bytes(bytes);
        WritePack("test", bytes);
        // Each case gets its own capture, so its expected text cannot come from an earlier case.
        testsupport::ErrorStreamCapture errors;
        TPackEntryMap entryMap;
        CVaskPack pack;
        EXPECT_FALSE(pack.Create(entryMap, "pack/test", "", true, nullptr));
        EXPECT_TRUE(entryMap.empty());
        EXPECT_TRUE(pack.GetIndexEntries().empty());
        EXPECT_FALSE(pack.IsExist("data/a.txt"));
        EXPECT_NE(errors.Text().find(c.logged), std::string::npos) << errors.Text();
        ++number;
    }
    EXPECT_EQ(number, 18);
}

// The 18 bytes are a 6-byte header plus the 12-byte plain index.
TEST_F(VaskPackTest, SmallestIndexOpensEmpty) {
    SPackLayout layout;  // a plain index of 12 bytes and no entries
    const std::vector<uint8_t> bytes = packtool::SerializePack(layout);
    ASSERT_EQ(bytes.size(), 18u);
    WritePack("empty", bytes);
    TPackEntryMap entryMap;
    CVaskPack pack;
    ASSERT_TRUE(pack.Create(entryMap, "pack/empty", "", true, nullptr));
    std::vector<std::string> names;
    // GetNames reports success on an empty pack and returns no names.
    EXPECT_TRUE(pack.GetNames(names));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(entryMap.empty());
}

// Each index entry takes 192 bytes. The index is 12 + 192 × 1,000,000 = 192,000,012 bytes, and the
// file is 6 bytes longer, 192,000,018 in total.
TEST_F(VaskPackTest, AMillionFreeSlotsAreAccepted) {
    // A sparse file: the index proper of 1,000,000 zeroed (free) entries.
    SPackLayout layout;
    layout.entryCount = 1000000;
    layout.indexLength = 12 + 192u * 1000000;
    WritePack("large", packtool::SerializePack(layout));
    // Extending the file fills the missing index with zero bytes. All-zero entries count as free
    // slots, so the index walk below is empty.
    std::filesystem::resize_file(m_folder / "pack/large.velmarix", 6 + *layout.indexLength);
    TPackEntryMap entryMap;
    CVaskPack pack;
    ASSERT_TRUE(pack.Create(entryMap, "pack/large", "", true, nullptr));
    EXPECT_TRUE(pack.GetIndexEntries().empty());
}

// The name is stored with capitals and backslashes, and the index keeps it as lowercase with
// forward slashes. Any mix of case and slash style finds the same entry pointer.
TEST_F(VaskPackTest, NamesFindTheirEntryWhateverTheirSpelling) {
    CPackBuilder builder;
    ASSERT_TRUE(builder.Add("Data\\Item\\X.txt", Bytes("x"), PACK_STORAGE_RAW));
    WritePack("names", builder.Build());
    TPackEntryMap entryMap;
    CVaskPack pack;
    ASSERT_TRUE(pack.Create(entryMap, "pack/names", "", true, nullptr));
    const SPackIndexEntry* entry = pack.GetEntry("data/item/x.txt");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->fileName, "data/item/x.txt");
    for (const char* name : {"Data\\Item\\X.txt", "DATA/ITEM/X.TXT", "data\\item/x.txt"}) {
        EXPECT_EQ(pack.GetEntry(name), entry) << name;
    }
    EXPECT_FALSE(pack.IsExist("data/item/y.txt"));
    // Names are cut to 259 characters before the lookup.
    EXPECT_EQ(pack.GetEntry(std::string(259, 'a') + "tail"), pack.GetEntry(std::string(259, 'a')));
}

// Free slots are left out of both walks. The duplicate name stays in the index order but appears
// only once in GetNames and in the entry map.
TEST_F(VaskPackTest, WalkInIndexOrderSkipsFreeSlots) {
    CPackBuilder builder;
    ASSERT_TRUE(builder.Add("z/first.txt", Bytes("1"), PACK_STORAGE_RAW));
    builder.AddFreeSlot();
    ASSERT_TRUE(builder.Add("a/second.txt", Bytes("2"), PACK_STORAGE_LZO));
    builder.AddFreeSlot();
    ASSERT_TRUE(builder.Add("m/third.txt", Bytes("3"), PACK_STORAGE_RAW));
    ASSERT_TRUE(builder.Add("z/first.txt", Bytes("again"), PACK_STORAGE_RAW));
    WritePack("walk", builder.Build());
    TPackEntryMap entryMap;
    CVaskPack pack;
    ASSERT_TRUE(pack.Create(entryMap, "pack/walk", "", true, nullptr));

    std::vector<std::string> walked;
    for (const SPackIndexEntry& entry : pack.GetIndexEntries()) walked.emplace_back(entry.fileName);
    EXPECT_EQ(walked, (std::vector<std::string>{"z/first.txt", "a/second.txt", "m/third.txt", "z/first.txt"}));
    std::vector<std::string> names;
    ASSERT_TRUE(pack.GetNames(names));
    EXPECT_EQ(names, (std::vector<std::string>{"z/first.txt", "a/second.txt", "m/third.txt"}));
    // The first entry of a name wins.
    CMappedFile file;
    const void* data = nullptr;
    ASSERT_TRUE(pack.Get(file, "z/first.txt", &data));
    EXPECT_EQ(Read(file, data), Bytes("1"));
    // The three distinct names give three slots, although the index holds four used entries.
    EXPECT_EQ(pack.GetEntryMap().size(), 3u);
}

// Four packs share one entry map. Unkeyed packs append to a name's slot, a keyed pack moves to the
// front, and an entry whose name CRC is forged to equal another name's is logged and skipped.
TEST_F(VaskPackTest, RegistrationOrderDecidesWhichPackServesAName) {
    // A forgedCRC of 0 means no forging. A nonzero value overwrites record 1's (data/other.txt)
    // name CRC.
    const auto makePack = [this](const std::string& packName, const std::string& content, uint32_t forgedCRC = 0) {
        CPackBuilder builder;
        builder.Add("data/shared.txt", Bytes(content), PACK_STORAGE_RAW);
        builder.Add("data/other.txt", Bytes(content), PACK_STORAGE_RAW);
        SPackLayout layout = builder.MakeLayout();
        if (forgedCRC) layout.records[1].nameCRC = forgedCRC;  // another name under that CRC
        WritePack(packName, packtool::SerializePack(layout));
    };
    makePack("first", "first");
    makePack("second", "second");
    makePack("keyed", "keyed");
    makePack("colliding", "colliding", CRC("data/shared.txt"));

    TPackEntryMap entryMap;
    CVaskPack first, second, keyed, colliding;
    ASSERT_TRUE(first.Create(entryMap, "pack/first", "", true, nullptr));
    ASSERT_TRUE(second.Create(entryMap, "pack/second", "", true, nullptr));
    // The map is keyed by the CRC of the normalised name.
    const auto& slot = entryMap.at(CRC("data/shared.txt"));
    ASSERT_EQ(slot.size(), 2u);
    EXPECT_EQ(slot.front().pack, &first);  // unkeyed packs append: the earlier stays first
    EXPECT_EQ(slot.back().pack, &second);

    // This pack is given kPackKey unmasked, and Create accepts it like any other key. The slot
    // still has two elements afterwards, so the keyed entry does not lengthen the list.
    ASSERT_TRUE(keyed.Create(entryMap, "pack/keyed", "", true, kPackKey.data()));
    ASSERT_EQ(slot.size(), 2u);
    EXPECT_EQ(slot.front().pack, &keyed);  // a keyed pack takes over the name
    EXPECT_STREQ(slot.front().entry->fileName, "data/shared.txt");

    testsupport::ErrorStreamCapture errors;
    ASSERT_TRUE(colliding.Create(entryMap, "pack/colliding", "", true, kPackKey.data()));
    EXPECT_NE(errors.Text().find("NAME_COLLISION: OLD: data/shared.txt NEW: data/other.txt"), std::string::npos)
        << errors.Text();
    // Its own entry of the same name still takes over; the colliding one is left out.
    EXPECT_EQ(slot.front().pack, &colliding);
    EXPECT_STREQ(slot.front().entry->fileName, "data/shared.txt");
    EXPECT_EQ(slot.size(), 2u);
}

// A zero-size entry shows up in the index and in IsExist, but Get refuses it. GetByEntry likewise
// refuses size 0 in the bounds test.
TEST_F(VaskPackTest, EntryOfStoredSizeZeroIsRegisteredButNeverRead) {
    CPackBuilder builder;
    ASSERT_TRUE(builder.Add("empty.txt", {}, PACK_STORAGE_RAW));
    WritePack("zero", builder.Build());
    TPackEntryMap entryMap;
    CVaskPack pack;
    ASSERT_TRUE(pack.Create(entryMap, "pack/zero", "", true, nullptr));
    EXPECT_TRUE(pack.IsExist("empty.txt"));
    CMappedFile file;
    EXPECT_FALSE(pack.Get(file, "empty.txt", nullptr));
}

TEST_F(VaskPackTest, PacksOpenOnlyWhatTheInstallationAllowsByTheirNormalName) {
    CPackBuilder builder;
    ASSERT_TRUE(builder.Add("a.txt", Bytes("a"), PACK_STORAGE_RAW));
    WritePack("mixedcase", builder.Build());
    std::filesystem::copy_file(m_folder / "pack/mixedcase.velmarix", m_folder / "pack/unlisted.velmarix");

    TPackEntryMap entryMap;
    CVaskPack mixed;
    // "Pack\\MixedCase" normalises to the allowed "pack/mixedcase".
    EXPECT_TRUE(mixed.Create(entryMap, "Pack\\MixedCase", "", true, nullptr));
    CVaskPack unlisted;
    // This file exists on disk but is not on the allow-list, so Create refuses it.
    EXPECT_FALSE(unlisted.Create(entryMap, "pack/unlisted", "", true, nullptr));
    CVaskPack writable;
    EXPECT_FALSE(writable.Create(entryMap, "pack/mixedcase", "", false, nullptr));
    CVaskPack longName;
    // A 251-character name is refused before any file is touched.
    EXPECT_FALSE(longName.Create(entryMap, std::string(251, 'p').c_str(), "", true, nullptr));
    CVaskPack nullName;
    EXPECT_FALSE(nullName.Create(entryMap, nullptr, "", true, nullptr));
    // A CVaskPack that was already created refuses a second Create, even for the same pack.
    EXPECT_FALSE(mixed.Create(entryMap, "pack/mixedcase", "", true, nullptr));  // created once
    // Nothing opens before an installation check is registered.
    SetInstallationFiles(nullptr);
    CVaskPack unchecked;
    EXPECT_FALSE(unchecked.Create(entryMap, "pack/mixedcase", "", true, nullptr));
    // Restores the fixture's registration, so later code and teardown see the state built in the
    // constructor.
    SetInstallationFiles(&m_files);
    // Only the single entry of the one successful Create reached the map; every refused Create
    // added nothing.
    EXPECT_EQ(entryMap.size(), 1u);
}

TEST_F(VaskPackTest, EntriesAreReadFromTheFileThatWasOpened) {
    CPackBuilder original;
    ASSERT_TRUE(original.Add("a.txt", Bytes("original"), PACK_STORAGE_RAW));
    WritePack("swap", original.Build());
    TPackEntryMap entryMap;
    CVaskPack pack;
    ASSERT_TRUE(pack.Create(entryMap, "pack/swap", "", true, nullptr));

    // Replacing the file on disk does not change what the open pack reads.
    CPackBuilder replacement;
    ASSERT_TRUE(replacement.Add("a.txt", Bytes("REPLACED"), PACK_STORAGE_RAW));
    // The old file is removed first, so the replacement is a different file at the same path
    // rather than the same file rewritten.
    std::filesystem::remove(m_folder / "pack/swap.velmarix");
    WritePack("swap", replacement.Build());
    CMappedFile file;
    const void* data = nullptr;
    ASSERT_TRUE(pack.Get(file, "a.txt", &data));
    EXPECT_EQ(Read(file, data), Bytes("original"));
    // The mapped file reports the pack's name with the ".Velmarix" ending.
    EXPECT_STREQ(file.GetFileName(), "pack/swap.Velmarix");
}

// The data returned by Get, raw or decompressed, stays valid after the pack and its entry map are
// destroyed, for as long as the CMappedFile lives.
TEST_F(VaskPackTest, EntriesStayReadableAfterTheirPackIsGone) {
    CPackBuilder builder;
    ASSERT_TRUE(builder.Add("raw.txt", Pattern(5000), PACK_STORAGE_RAW));
    ASSERT_TRUE(builder.Add("packed.txt", Pattern(5000, 7), PACK_STORAGE_LZO));
    WritePack("gone", builder.Build());
    CMappedFile raw, packed;
    const void* rawData = nullptr;
    const void* packedData = nullptr;
    {
        TPackEntryMap entryMap;
        CVaskPack pack;
        ASSERT_TRUE(pack.Create(entryMap, "pack/gone", "", true, nullptr));
        ASSERT_TRUE(pack.Get(raw, "raw.txt", &rawData));
        ASSERT_TRUE(pack.Get(packed, "packed.txt", &packedData));
    }
    EXPECT_EQ(Read(raw, rawData), Pattern(5000));
    EXPECT_EQ(Read(packed, packedData), Pattern(5000, 7));
}

TEST_F(VaskPackTest, EntriesOutsideTheFileAreRefused) {
    // GetByEntry takes any entry; one that does not come from the index must not reach past
    // the pack's file.
    CPackBuilder builder;
    ASSERT_TRUE(builder.Add("a.txt", Pattern(300), PACK_STORAGE_RAW));
    WritePack("bounds", builder.Build());
    TPackEntryMap entryMap;
    CVaskPack pack;
    ASSERT_TRUE(pack.Create(entryMap, "pack/bounds", "", true, nullptr));
    const SPackIndexEntry* real = pack.GetEntry("a.txt");
    ASSERT_NE(real, nullptr);
    struct Case {
        int32_t position;
        int32_t storedSize;
        bool reads;
    };
    // Positions count from the start of the data area, which here holds exactly the 300 bytes of
    // a.txt. {299, 1} reads the last byte, and {299, 2} and {300, 1} reach one byte past the end.
    // INT32_MAX + 1 and 0 + INT32_MAX overflow or run past the end, and negative positions and
    // zero sizes are refused.
    const Case cases[] = {{0, 300, true},        {299, 1, true},        {299, 2, false}, {300, 1, false},
                          {INT32_MAX, 1, false}, {0, INT32_MAX, false}, {-1, 1, false},  {0, 0, false}};
    for (const Case& c : cases) {
        // The copy keeps the real entry's name and storage type, so only the position and size
        // decide each outcome.
        SPackIndexEntry entry = *real;
        entry.dataPosition = c.position;
        entry.storedSize = c.storedSize;
        CMappedFile file;
        const void* data = nullptr;
        EXPECT_EQ(pack.GetByEntry(file, "a.txt", &entry, &data), c.reads) << c.position << "+" << c.storedSize;
    }
}

// MakePanamaKey must yield 32 bytes. The first 16 are the truncated digest chosen by CRC(name) &
// 3, and the last 16 are the truncated digest chosen by the low two bits of the first
// little-endian word of those first 16.
TEST(VaskPackKeyTest, PanamaKeyIsTwoDigestsOfTheName) {
    const auto digest = [](int which, const std::string& name) {
        // 64 bytes hold Whirlpool's full output, the largest of the four. Every digest is at least
        // 16 bytes, so cutting each to 16 keeps only real output.
        std::vector<uint8_t> out(64);
        const auto* bytes = reinterpret_cast<const CryptoPP::byte*>(name.data());
        switch (which) {
            case 0:
                CryptoPP::Whirlpool().CalculateDigest(out.data(), bytes, name.size());
                break;
            case 1:
                CryptoPP::Tiger().CalculateDigest(out.data(), bytes, name.size());
                break;
            case 2:
                CryptoPP::SHA1().CalculateDigest(out.data(), bytes, name.size());
                break;
            default:
                CryptoPP::RIPEMD128().CalculateDigest(out.data(), bytes, name.size());
                break;
        }
        out.resize(16);
        return out;
    };
    // The first half by CRC & 3; the second by the first half's first word & 3.
    const int firstChoice[4] = {0, 1, 2, 3};   // Whirlpool, Tiger, SHA-1, RIPEMD-128
    const int secondChoice[4] = {2, 3, 0, 1};  // SHA-1, RIPEMD-128, Whirlpool, Tiger
    for (uint32_t first = 0; first < 4; ++first) {
        const std::string name =
            FindName("d:/ymir work/", ".dds", [first](const std::string& n) { return (CRC(n) & 3) == first; });
        const auto key = CVaskPack::MakePanamaKey(name);
        const std::vector<uint8_t> head = digest(firstChoice[first], name);
        EXPECT_EQ(std::vector<uint8_t>(key.begin(), key.begin() + 16), head) << name;
        // head[3] is cast first because, promoted to int, a value of 128 or more shifted by 24
        // would exceed int's range. For example, if the word's low bits are 10, word & 3 = 2 and
        // secondChoice[2] picks Whirlpool.
        const uint32_t word = head[0] | (head[1] << 8) | (head[2] << 16) | (uint32_t(head[3]) << 24);
        EXPECT_EQ(std::vector<uint8_t>(key.begin() + 16, key.end()), digest(secondChoice[word & 3], name)) << name;
    }
}

// Pins both constants byte for byte against literal tables, so any edit to either constant fails
// this test.
TEST(VaskPackKeyTest, FormatKeysAreTheOnesPacksAreWrittenWith) {
    const uint8_t indexKey[16] = {0x3c, 0x7d, 0x5e, 0x10, 0xf4, 0xa2, 0xc6, 0xd8,
                                  0xe0, 0xb9, 0x73, 0x5f, 0xa1, 0xc4, 0xd6, 0xe2};
    const uint8_t entryKey[16] = {0x5d, 0x1f, 0x93, 0xc0, 0xa7, 0xe4, 0xb2, 0xd6,
                                  0x5c, 0x8f, 0x0e, 0x3a, 0x91, 0xd7, 0xc4, 0xb0};
    EXPECT_EQ(std::memcmp(constants::kPackIndexKey, indexKey, 16), 0);
    EXPECT_EQ(std::memcmp(constants::kPackEntryKey, entryKey, 16), 0);
}

}  // namespace
