/*
 * Tests CVaskPackManager, which resolves a file name to bytes from registered packs first, and
 * from loose files only when the installed allow-list lists them. The fixture makes a temporary
 * folder current, writes packs with CPackBuilder under pack/ and loose files beside them, and
 * registers the allow-list for the test's lifetime. Tests cover name normalising, which of several
 * packs serves a name, CRC collisions, the root pack for bare names, and masked pack keys. They
 * also cover the hybrid key and supplementary blocks, including malformed ones that must stop at
 * the first bad record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/FolderInstallationFiles.h"
#include "engine/base/Hash.h"
#include "engine/base/MappedFile.h"
#include "engine/base/VaskPackManager.h"
#include "platform/os/ByteReader.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/MemoryInstallationFiles.h"
#include "tests/support/TempFolder.h"
#include "tools/pack/PackBuilder.h"

namespace {

using packtool::CPackBuilder;
using packtool::SServerPackRecord;

std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// CRC32 over the raw bytes of text, used below to write a record under another name's CRC.
uint32_t CRC(const std::string& text) { return GetCRC32(text.data(), text.size()); }

// The pack key, the bin extension key and IV, and the seed that MaskPackKey and DecryptPackKeys
// share in these tests.
const packtool::TPackKey kPackKey = {0x21, 0x43, 0x65, 0x87, 0xa9, 0xcb, 0xed, 0x0f, 0x12, 0x34, 0x56,
                                     0x78, 0x9a, 0xbc, 0xde, 0xf0, 0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a,
                                     0x69, 0x78, 0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0};
const packtool::TBlockKey kBinKey = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                     0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x01};
const packtool::TBlockKey kBinIV = {0x01, 0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99,
                                    0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
constexpr uint32_t kSeed = 0x5EED1234;

// Appends value as four little-endian bytes, the form in which these tests write counts and words
// into server blocks.
void AppendLE32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// Packs and loose files in a folder that is the current folder, read through an allow-list.
class VaskPackManagerTest : public ::testing::Test {
protected:
    // Members are built in declaration order: the folder first, then it becomes current, then the
    // allow-list and its registration point at it. Destruction runs in reverse, so the
    // registration ends before the list it refers to.
    VaskPackManagerTest() : m_current(m_folder.Path()), m_files(m_folder.Path()), m_registered(m_files) {}

    // Writes pack/<name>.velmarix and allows it.
    void WritePack(const std::string& name, const CPackBuilder& builder) {
        std::filesystem::create_directories(m_folder / "pack");
        ASSERT_TRUE(builder.Write(m_folder / ("pack/" + name + ".velmarix")));
        // The pack is registered by its path without the extension, for example pack/first.
        m_files.Allow("pack/" + name + ".velmarix");
    }
    // A pack of raw entries, each holding its text.
    void WriteRawPack(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
        CPackBuilder builder;
        for (const auto& [entryName, text] : entries) {
            ASSERT_TRUE(builder.Add(entryName, Bytes(text), PACK_STORAGE_RAW)) << entryName;
        }
        WritePack(name, builder);
    }
    void WriteLoose(const std::string& name, const std::string& text, bool allowed) {
        ASSERT_TRUE(m_folder.Write(name, text));
        if (allowed) m_files.Allow(name);
    }

    // The whole file as the manager serves it; nothing when it cannot.
    static std::optional<std::string> Read(CVaskPackManager& manager, std::string_view name) {
        CMappedFile file;
        const void* data = nullptr;
        // On success, data points at the start of the mapped bytes and file supplies their size.
        if (!manager.Get(file, name, &data)) return std::nullopt;
        return std::string(static_cast<const char*>(data), file.Size());
    }

    testsupport::TempFolder m_folder;
    testsupport::ScopedCurrentFolder m_current;
    CAllowListInstallationFiles m_files;
    testsupport::ScopedInstallationFiles m_registered;
};

// ConvertFileName lowers ASCII letters, turns backslashes into forward slashes and returns the
// number of separators; the output string is overwritten, not appended to.
TEST(VaskPackManagerNameTest, NamesAreLoweredWithForwardSlashesAndTheirSeparatorsCounted) {
    const struct {
        const char* name;
        const char* normal;
        uint32_t separators;
    } cases[] = {
        {"Data\\Item\\X.txt", "data/item/x.txt", 2},
        {"d:/ymir work/A\\B.DDS", "d:/ymir work/a/b.dds", 3},
        {"README.TXT", "readme.txt", 0},
        {"", "", 0},
        {"\xC4\xD6/x", "\xC4\xD6/x", 1},  // only ASCII letters change
    };
    for (const auto& c : cases) {
        std::string normal = "left over";
        EXPECT_EQ(CVaskPackManager::ConvertFileName(c.name, normal), c.separators) << c.name;
        EXPECT_EQ(normal, c.normal);
    }
}

// Among packs registered without a key, the first to hold a name serves it, whatever spelling the
// pack stored. A pack registered with a masked key then takes over the names it holds, while names
// found only in earlier packs are still served.
TEST_F(VaskPackManagerTest, RegistrationOrderDecidesWhichPackServesAName) {
    WriteRawPack("first", {{"data/shared.txt", "first"}, {"data/first.txt", "only first"}});
    WriteRawPack("second", {{"Data\\Shared.txt", "second"}, {"data/second.txt", "only second"}});
    WriteRawPack("keyed", {{"data/shared.txt", "keyed"}});

    CVaskPackManager manager;
    ASSERT_TRUE(manager.RegisterPack("pack/first", "d:/ymir work/", nullptr));
    ASSERT_TRUE(manager.RegisterPack("pack/second", "d:/ymir work/", nullptr));
    EXPECT_EQ(Read(manager, "data/shared.txt"), "first");  // unkeyed: the first registered wins
    EXPECT_EQ(Read(manager, "data/second.txt"), "only second");

    // Raw entries need no key, so the keyed pack is readable without DecryptPackKeys.
    const packtool::TPackKey masked = packtool::MaskPackKey(kPackKey, kSeed);
    ASSERT_TRUE(manager.RegisterPack("pack/keyed", "*", masked.data()));
    EXPECT_EQ(Read(manager, "DATA\\SHARED.TXT"), "keyed");  // a keyed pack takes the name over
    EXPECT_EQ(Read(manager, "data/first.txt"), "only first");

    // Only the first pack of a mount path is recorded; "*" and null record nothing.
    ASSERT_TRUE(manager.RegisterPack("pack/first", nullptr, nullptr));
    ASSERT_EQ(manager.GetMountedPacks().size(), 1u);
    EXPECT_EQ(manager.GetMountedPacks()[0]->GetPackName(), "pack/first");
}

TEST_F(VaskPackManagerTest, EntriesWhoseCRCCollidesAreToldApartByName) {
    // "data/other.txt" written under the CRC of "data/shared.txt", registered first.
    CPackBuilder colliding;
    ASSERT_TRUE(colliding.Add("data/other.txt", Bytes("colliding"), PACK_STORAGE_RAW));
    packtool::SPackLayout layout = colliding.MakeLayout();
    // The record keeps its stored name data/other.txt but is filed under the CRC of
    // data/shared.txt.
    layout.records[0].nameCRC = CRC("data/shared.txt");
    std::filesystem::create_directories(m_folder / "pack");
    ASSERT_TRUE(packtool::WriteFileBytes(m_folder / "pack/colliding.velmarix", packtool::SerializePack(layout)));
    m_files.Allow("pack/colliding.velmarix");
    WriteRawPack("real", {{"data/shared.txt", "real"}});

    CVaskPackManager manager;
    ASSERT_TRUE(manager.RegisterPack("pack/colliding", "*", nullptr));
    ASSERT_TRUE(manager.RegisterPack("pack/real", "*", nullptr));
    // The colliding record comes from the earlier pack, yet the lookup passes over it because its
    // stored name differs, and the later pack serves the name.
    EXPECT_EQ(Read(manager, "data/shared.txt"), "real");
    EXPECT_TRUE(manager.IsExistInPack("data/shared.txt"));
    EXPECT_FALSE(manager.IsExist("data/other.txt"));  // its real CRC names nothing
}

// Registering the same pack again with a key changes nothing about it: the key is not attached, so
// even after DecryptPackKeys the Panama entry is listed but cannot be read.
TEST_F(VaskPackManagerTest, ANameRegisteredTwiceKeepsItsFirstPackAndIgnoresTheSecondKey) {
    CPackBuilder builder;
    builder.SetPackKey(kPackKey);
    ASSERT_TRUE(builder.Add("data/panama.txt", Bytes("needs the key"), PACK_STORAGE_PANAMA));
    WritePack("twice", builder);

    CVaskPackManager manager;
    ASSERT_TRUE(manager.RegisterPack("pack/twice", "*", nullptr));
    const packtool::TPackKey masked = packtool::MaskPackKey(kPackKey, kSeed);
    ASSERT_TRUE(manager.RegisterPack("pack/twice", "*", masked.data()));
    manager.DecryptPackKeys(kSeed);
    EXPECT_TRUE(manager.IsExist("data/panama.txt"));
    EXPECT_EQ(Read(manager, "data/panama.txt"), std::nullopt);  // still unkeyed

    // A missing pack fails without a line of the manager's own.
    testsupport::ErrorStreamCapture errors;
    EXPECT_FALSE(manager.RegisterPack("pack/missing", "*", nullptr));
    EXPECT_EQ(errors.Text(), "");
}

// Names without a separator are answered only by the root pack, never by packs added through
// RegisterPack.
TEST_F(VaskPackManagerTest, BareNamesAreLookedUpInTheRootPackOnly) {
    WriteRawPack("listed", {{"readme.txt", "listed"}, {"data/x.txt", "x"}});
    WriteRawPack("root", {{"readme.txt", "root"}, {"root/y.txt", "y"}});

    CVaskPackManager manager;
    ASSERT_TRUE(manager.RegisterPack("pack/listed", "*", nullptr));
    EXPECT_EQ(Read(manager, "readme.txt"), std::nullopt);  // the listed pack's bare entry is never asked
    EXPECT_FALSE(manager.IsExistInPack("readme.txt"));
    ASSERT_TRUE(manager.RegisterRootPack("pack/root"));
    EXPECT_EQ(Read(manager, "README.TXT"), "root");
    EXPECT_TRUE(manager.IsExistInPack("readme.txt"));
    EXPECT_EQ(Read(manager, "root\\y.txt"), "y");  // root entries with a separator go through the map
    EXPECT_EQ(Read(manager, "data/x.txt"), "x");

    testsupport::ErrorStreamCapture errors;
    CVaskPackManager other;
    EXPECT_FALSE(other.RegisterRootPack("pack/none"));
    // RegisterRootPack logs a missing pack, unlike RegisterPack.
    EXPECT_NE(errors.Text().find("pack/none: Pack file does not exist"), std::string::npos) << errors.Text();
}

// A pack entry wins over a loose copy of the same name. Loose files, bare names included, are read
// only when the allow-list names them, and an empty allowed file exists but cannot be mapped.
TEST_F(VaskPackManagerTest, PacksComeFirstThenLooseFilesTheInstallationAllows) {
    WriteRawPack("data", {{"data/item/x.txt", "packed"}});
    WriteLoose("data/item/x.txt", "loose x", true);
    WriteLoose("data/loose.txt", "loose", true);
    WriteLoose("loose.txt", "bare loose", true);
    WriteLoose("data/secret.txt", "not listed", false);
    WriteLoose("data/empty.txt", "", true);

    CVaskPackManager manager;
    ASSERT_TRUE(manager.RegisterPack("pack/data", "*", nullptr));
    const struct {
        const char* name;
        std::optional<std::string> content;
        bool inPack;
    } cases[] = {
        {"data/item/x.txt", "packed", true},
        {"Data\\Item\\X.txt", "packed", true},
        {"data/loose.txt", "loose", false},
        {"Data\\Loose.TXT", "loose", false},  // asked with the caller's spelling
        {"loose.txt", "bare loose", false},
        {"data/secret.txt", std::nullopt, false},
        {"data/none.txt", std::nullopt, false},
        {"../outside.txt", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(manager, c.name), c.content) << c.name;
        // IsExistInPack counts only pack entries, while IsExist also counts allowed loose files.
        EXPECT_EQ(manager.IsExistInPack(c.name), c.inPack) << c.name;
        EXPECT_EQ(manager.IsExist(c.name), c.content.has_value()) << c.name;
    }
    // An allowed empty file exists, but there is nothing to map.
    EXPECT_TRUE(manager.IsExist("data/empty.txt"));
    EXPECT_EQ(Read(manager, "data/empty.txt"), std::nullopt);

    CMappedFile file;
    const void* data = nullptr;
    // GetFromFile skips the packs, so the loose copy that Get passes over is returned.
    ASSERT_TRUE(manager.GetFromFile(file, "data/item/x.txt", &data));
    EXPECT_EQ(std::string(static_cast<const char*>(data), file.Size()), "loose x");
}

// With no installation set, even a listed loose file is neither read nor reported; setting the
// list again brings it back.
TEST_F(VaskPackManagerTest, NothingLooseIsReadWithoutAnInstallationCheck) {
    WriteLoose("data/loose.txt", "loose", true);
    CVaskPackManager manager;
    SetInstallationFiles(nullptr);
    EXPECT_EQ(Read(manager, "data/loose.txt"), std::nullopt);
    EXPECT_FALSE(manager.IsExist("data/loose.txt"));
    SetInstallationFiles(&m_files);
    EXPECT_EQ(Read(manager, "data/loose.txt"), "loose");
}

// A server-registered pack with a Panama entry over a listed pack of the same name, and a
// pack whose entries need the extension keys and supplementary bytes of the login.
class VaskPackManagerKeyTest : public VaskPackManagerTest {
protected:
    void SetUp() override {
        WriteRawPack("base", {{"data/x.txt", "listed"}});
        m_server.SetPackKey(kPackKey);
        ASSERT_TRUE(m_server.Add("data/x.txt", Bytes("from the server's pack"), PACK_STORAGE_PANAMA));
        WritePack("server", m_server);
        for (const char* name : {"alpha", "beta"}) {
            // name[0] picks the builder, so alpha and beta each get one plain hybrid entry and one
            // supplementary entry under the bin extension key.
            CPackBuilder& builder = name[0] == 'a' ? m_alpha : m_beta;
            builder.SetExtensionKey("bin", kBinKey, kBinIV);
            ASSERT_TRUE(builder.Add(std::string(name) + "/plain.bin", Bytes("plain"), PACK_STORAGE_HYBRID));
            ASSERT_TRUE(
                builder.Add(std::string(name) + "/extra.bin", Bytes("extra"), PACK_STORAGE_HYBRID_SUPPLEMENTARY));
            WritePack(name, builder);
        }
    }

    // A manager with alpha and beta registered.
    void RegisterHybridPacks(CVaskPackManager& manager) {
        ASSERT_TRUE(manager.RegisterPack("pack/alpha", "*", nullptr));
        ASSERT_TRUE(manager.RegisterPack("pack/beta", "*", nullptr));
    }

    // Kept as members so that tests can build key blocks matching what each pack was written with.
    CPackBuilder m_server, m_alpha, m_beta;
};

TEST_F(VaskPackManagerKeyTest, ServerPacksServeTheirEntriesOnceTheirKeysAreUnmaskedOnce) {
    CVaskPackManager manager;
    ASSERT_TRUE(manager.RegisterPack("pack/base", "d:/ymir work/", nullptr));
    // The name arrives in a fixed 256-byte field.
    char field[256] = {};
    std::strcpy(field, "pack/server");
    const packtool::TPackKey masked = packtool::MaskPackKey(kPackKey, kSeed);
    // The view spans all 256 bytes, so registration has to stop at the first zero byte to find
    // pack/server.
    ASSERT_TRUE(manager.RegisterPack(std::string_view(field, sizeof(field)), "*", masked.data()));

    {
        testsupport::ErrorStreamCapture errors;
        EXPECT_EQ(Read(manager, "data/x.txt"), std::nullopt);  // masked: refused, not garbage
        EXPECT_NE(errors.Text().find("still masked"), std::string::npos);
    }
    EXPECT_TRUE(manager.DecryptPackKeys(kSeed));
    EXPECT_EQ(Read(manager, "data/x.txt"), "from the server's pack");
    EXPECT_TRUE(manager.DecryptPackKeys(kSeed));  // a second unmask would mask it again
    EXPECT_EQ(Read(manager, "data/x.txt"), "from the server's pack");

    // A field without a terminator is refused, and nothing past it is read.
    std::vector<char> unterminated(256, 'p');
    EXPECT_FALSE(manager.RegisterPack(std::string_view(unterminated.data(), unterminated.size()), "*", masked.data()));
}

// Hybrid entries become readable only after a key block covering their pack arrives. Supplementary
// entries also need their bytes, which are matched by name in any case and appended to the stored
// content: "extra" plus "+1".
TEST_F(VaskPackManagerKeyTest, HybridEntriesBecomeReadableWhenTheirKeysAndBytesArrive) {
    CVaskPackManager manager;
    RegisterHybridPacks(manager);
    EXPECT_EQ(Read(manager, "alpha/plain.bin"), std::nullopt);

    const std::vector<uint8_t> keys = packtool::MakeServerPackKeys(
        {{"pack/alpha", m_alpha.MakeExtensionKeyBlock()}, {"pack/beta", m_beta.MakeExtensionKeyBlock()}});
    // The returned count equals the block's whole size when every record is taken.
    EXPECT_EQ(manager.RetrieveHybridCryptPackKeys(keys.data(), static_cast<uint32_t>(keys.size())), keys.size());
    EXPECT_EQ(Read(manager, "alpha/plain.bin"), "plain");
    EXPECT_EQ(Read(manager, "beta/plain.bin"), "plain");
    EXPECT_EQ(Read(manager, "alpha/extra.bin"), std::nullopt);  // its bytes have not come yet

    // The first record names a pack that is not registered; the second is still stored.
    const std::vector<uint8_t> supplementary = packtool::MakeServerSupplementaryData(
        {{"pack/unknown", packtool::MakeSupplementaryRecord("alpha/extra.bin", Bytes("!!"))},
         {"pack/alpha", packtool::MakeSupplementaryRecord("ALPHA/EXTRA.BIN", Bytes("+1"))}});
    manager.RetrieveHybridCryptPackSupplementaryData(supplementary.data(), static_cast<uint32_t>(supplementary.size()));
    EXPECT_EQ(Read(manager, "alpha/extra.bin"), "extra+1");
    // No supplementary record named beta's entry, so it stays unreadable.
    EXPECT_EQ(Read(manager, "beta/extra.bin"), std::nullopt);
}

TEST_F(VaskPackManagerKeyTest, HostileKeyBlocksStopAtTheFirstBadRecord) {
    const std::vector<uint8_t> alphaKeys = m_alpha.MakeExtensionKeyBlock();  // one extension: 40 bytes
    const std::vector<uint8_t> valid = packtool::MakeServerPackKeys({{"pack/alpha", alphaKeys}});
    // One record is a 4-byte record count, an 8-byte head with its length at offset 4, and alpha's
    // 40-byte key block. The length counts only the bytes after the head, so 45 overruns by 5 and
    // 3 cannot hold the 4-byte key count.
    ASSERT_EQ(valid.size(), 4u + 8 + 40);
    const auto withCount = [&](int32_t count) {
        std::vector<uint8_t> block = valid;
        StoreLE32(block.data(), static_cast<uint32_t>(count));
        return block;
    };
    const auto withLength = [&](uint32_t length) {
        std::vector<uint8_t> block = valid;
        StoreLE32(block.data() + 4, length);
        return block;
    };
    const auto then = [](std::vector<uint8_t> block, const std::vector<uint8_t>& tail) {
        block.insert(block.end(), tail.begin(), tail.end());
        return block;
    };
    // Alpha's record with a key count that disagrees with its length, then beta's record.
    std::vector<uint8_t> countTooLarge = valid;
    // Offset 12 is the key count at the start of alpha's key block; 1000 keys make the expected
    // 36004 = 4 + 36 * 1000, against 40 received.
    StoreLE32(countTooLarge.data() + 12, 1000);
    std::vector<uint8_t> countZeroThenBeta = valid;
    StoreLE32(countZeroThenBeta.data(), 2);
    StoreLE32(countZeroThenBeta.data() + 12, 0);
    const std::vector<uint8_t> betaRecord =
        packtool::MakeServerPackKeys({{"pack/beta", m_beta.MakeExtensionKeyBlock()}});
    // Skips beta's own record count so that its record follows alpha's directly under a count of
    // 2.
    countZeroThenBeta.insert(countZeroThenBeta.end(), betaRecord.begin() + 4, betaRecord.end());
    std::vector<uint8_t> unknownThenAlpha =
        packtool::MakeServerPackKeys({{"pack/gamma", alphaKeys}, {"pack/alpha", alphaKeys}});

    const struct {
        const char* what;
        std::vector<uint8_t> block;
        uint32_t read;
        const char* logged;  // "" for no line
        bool alpha, beta;
    } cases[] = {
        {"whole", valid, 52, "", true, false},
        {"empty", {}, 0, "holds no record count", false, false},
        {"three bytes", {1, 0, 0}, 0, "holds no record count", false, false},
        {"no records", withCount(0), 4, "", false, false},
        {"negative count", withCount(-1), 4, "", false, false},
        {"length below 4", withLength(3), 4, "record 0 of 1 does not fit", false, false},
        {"length past the end", withLength(45), 4, "record 0 of 1 does not fit", false, false},
        {"length wraps", withLength(0xFFFFFFFF), 4, "record 0 of 1 does not fit", false, false},
        {"more records counted than sent", withCount(5), 52, "record 1 of 5 does not fit", true, false},
        {"cut inside the second record", then(withCount(2), {8, 0, 0}), 52, "record 1 of 2 does not fit", true, false},
        {"key count larger than the record", countTooLarge, 52,
         "cryptokey length of file(alpha) is not matched. received(40) != haved(36004)", true, false},
        {"key count smaller, next record at its place", countZeroThenBeta, 52 + 48,
         "cryptokey length of file(alpha) is not matched. received(40) != haved(4)", false, true},
        {"unknown pack skipped", unknownThenAlpha, 4 + 48 + 48, "", true, false},
    };
    // read is the byte count returned: it covers every record accepted or skipped up to the first
    // one that does not fit. A record whose key count disagrees is consumed and logged, and the
    // next record is still read. A zero or negative count reads only the 4 count bytes and logs
    // nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVaskPackManager manager;
        RegisterHybridPacks(manager);
        testsupport::ErrorStreamCapture errors;
        EXPECT_EQ(manager.RetrieveHybridCryptPackKeys(c.block.data(), static_cast<uint32_t>(c.block.size())), c.read);
        const std::string text = errors.Text();
        if (c.logged[0] == '\0') {
            EXPECT_EQ(text, "");
        } else {
            EXPECT_NE(text.find(c.logged), std::string::npos) << text;
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        }
        EXPECT_EQ(Read(manager, "alpha/plain.bin").has_value(), c.alpha);
        EXPECT_EQ(Read(manager, "beta/plain.bin").has_value(), c.beta);
    }
}

TEST_F(VaskPackManagerKeyTest, HostileSupplementaryBlocksStopAtTheFirstBadRecord) {
    const std::vector<uint8_t> alphaRecord = packtool::MakeSupplementaryRecord("alpha/extra.bin", Bytes("+a"));
    const std::vector<uint8_t> betaRecord = packtool::MakeSupplementaryRecord("beta/extra.bin", Bytes("+b"));
    const std::vector<uint8_t> both =
        packtool::MakeServerSupplementaryData({{"pack/alpha", alphaRecord}, {"pack/beta", betaRecord}});
    // cut(1) loses beta's last byte; cut(betaRecord.size() + 1) also takes one byte of the head in
    // front of beta's record.
    const auto cut = [&](size_t drop) { return std::vector<uint8_t>(both.begin(), both.end() - drop); };
    std::vector<uint8_t> zero = both;
    StoreLE32(zero.data(), 0);
    std::vector<uint8_t> negative = both;
    StoreLE32(negative.data(), 0xFFFFFFFF);
    // An unknown pack's record whose length byte claims more than is left.
    std::vector<uint8_t> unknownTooLong = packtool::MakeServerSupplementaryData({{"pack/alpha", alphaRecord}});
    StoreLE32(unknownTooLong.data(), 2);
    // An unregistered pack's head followed by a length of 200 with nothing behind it, so the
    // record cannot be skipped.
    AppendLE32(unknownTooLong, PackNameHash("gamma"));
    AppendLE32(unknownTooLong, 0);
    unknownTooLong.push_back(200);

    const struct {
        const char* what;
        std::vector<uint8_t> block;
        bool logged;
        bool alpha, beta;
    } cases[] = {
        {"both", both, false, true, true},
        {"empty", {}, true, false, false},
        {"count 0", zero, false, false, false},
        {"negative count", negative, false, false, false},
        {"second record's bytes cut", cut(1), true, true, false},
        {"second record's head cut", cut(betaRecord.size() + 1), true, true, false},
        {"unknown pack's bytes past the end", unknownTooLong, true, true, false},
    };
    const std::vector<uint8_t> keys = packtool::MakeServerPackKeys(
        {{"pack/alpha", m_alpha.MakeExtensionKeyBlock()}, {"pack/beta", m_beta.MakeExtensionKeyBlock()}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVaskPackManager manager;
        RegisterHybridPacks(manager);
        // Keys come first, since supplementary bytes serve only entries whose pack is keyed.
        manager.RetrieveHybridCryptPackKeys(keys.data(), static_cast<uint32_t>(keys.size()));
        testsupport::ErrorStreamCapture errors;
        manager.RetrieveHybridCryptPackSupplementaryData(c.block.data(), static_cast<uint32_t>(c.block.size()));
        const std::string text = errors.Text();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.logged ? 1 : 0) << text;
        EXPECT_EQ(Read(manager, "alpha/extra.bin"), c.alpha ? std::optional<std::string>("extra+a") : std::nullopt);
        EXPECT_EQ(Read(manager, "beta/extra.bin"), c.beta ? std::optional<std::string>("extra+b") : std::nullopt);
    }
}

// SetPackMode and SetSearchMode can only switch on: SetSearchMode(0) still reads back 1, and
// neither changes the order in which lookups are answered. Constructing the manager also makes it
// the singleton instance.
TEST_F(VaskPackManagerTest, ModeFlagsAreSetOnlyAndLookupsStayPacksFirst) {
    WriteRawPack("data", {{"data/x.txt", "packed"}});
    WriteLoose("data/x.txt", "loose", true);
    CVaskPackManager manager;
    EXPECT_FALSE(manager.IsPackMode());
    EXPECT_EQ(manager.GetSearchMode(), 0);
    manager.SetPackMode();
    manager.SetSearchMode(0);
    EXPECT_TRUE(manager.IsPackMode());
    EXPECT_EQ(manager.GetSearchMode(), 1);
    ASSERT_TRUE(manager.RegisterPack("pack/data", "*", nullptr));
    EXPECT_EQ(Read(manager, "data/x.txt"), "packed");
    EXPECT_EQ(&CVaskPackManager::Instance(), &manager);
}

}  // namespace
