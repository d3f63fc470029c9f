/*
 * Checks CMappedFile, which maps a whole file or a range of one, links a range of a shared view or
 * caller memory, or takes an LZObject, and then reads and seeks in that data; CFileBase, the plain
 * open, write and size helper, is checked at the end. Ranges are checked against the file, and
 * offset and size pairs whose sum wraps in 32 bits are refused. A begin seek is bounded by the
 * file size, a current seek by the data size. GetCurrentSeekPoint is null whenever the position
 * lies past the data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/base/MappedFile.h"
#include "tests/support/LZObjectWriter.h"
#include "tests/support/TempFolder.h"

namespace {

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    // Byte i is (13 * i + i / 256) mod 256, so any window differs from the file's start; for i =
    // 300 that is 3901 mod 256 = 61.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + i / 256) & 0xFF);
    return bytes;
}

std::string Bytes(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }

TEST(MappedFileTest, RangeAtAnUnalignedOffsetStartsExactlyThere) {
    testsupport::TempFolder folder;
    const size_t page = os::FileView::GetGranularity();
    const std::string content = Pattern(3 * page + 100);
    ASSERT_TRUE(folder.Write("data.bin", content));

    CMappedFile file;
    const void* data = nullptr;
    // page + 123 is not a multiple of the mapping granularity, so the view must start at an
    // aligned offset while data still points at the requested byte.
    ASSERT_TRUE(file.CreateAndMap((folder / "data.bin").c_str(), &data, page + 123, 1000));
    EXPECT_EQ(file.Size(), 1000u);
    // Size is the range mapped; GetFileSize is the whole file.
    EXPECT_EQ(file.GetFileSize(), content.size());
    EXPECT_EQ(file.GetCurrentSeekPoint(), data);
    EXPECT_EQ(Bytes(data, 1000), content.substr(page + 123, 1000));

    // Without an offset and size, the same object maps the whole file in place of the range.
    ASSERT_TRUE(file.CreateAndMap((folder / "data.bin").c_str(), &data));
    EXPECT_EQ(file.Size(), content.size());
    EXPECT_EQ(Bytes(data, content.size()), content);
}

TEST(MappedFileTest, MissingEmptyAndOutsideRangesAreRefused) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("empty", ""));
    ASSERT_TRUE(folder.Write("ten", "0123456789"));
    struct Case {
        const char* name;
        uint32_t offset;
        uint32_t size;
        bool maps;
    };
    // Size 0 means the whole file and is allowed only from offset 0; 4 + 6 ends exactly at byte 10
    // and maps, while 4 + 7 passes the end.
    const Case cases[] = {
        {"missing", 0, 0, false}, {"empty", 0, 0, false},
        {"ten", 0, 0, true},      {"ten", 4, 6, true},
        {"ten", 4, 7, false},     {"ten", 1, 0, false},
        {"ten", 10, 1, false},    {"ten", 0xFFFFFFF8u, 0x10, false},  // wraps to 8 in 32 bits
    };
    for (const Case& c : cases) {
        CMappedFile file;
        const void* data = nullptr;
        EXPECT_EQ(file.CreateAndMap((folder / c.name).c_str(), &data, c.offset, c.size), c.maps)
            << c.name << " " << c.offset << "+" << c.size;
        EXPECT_EQ(data != nullptr, c.maps);
    }
}

TEST(MappedFileTest, RangeOfAFileOpenElsewhereKeepsThatFilesSize) {
    testsupport::TempFolder folder;
    const std::string content = Pattern(64);
    ASSERT_TRUE(folder.Write("pack.bin", content));
    CMappedFile entry;
    const void* data = nullptr;
    {
        os::File pack;
        ASSERT_TRUE(pack.Open(folder / "pack.bin", os::FileAccess::Read, os::FileCreation::OpenExisting));
        ASSERT_TRUE(entry.CreateAndMap(pack, "pack.bin", &data, 5, 10));
        // A closed File is refused; the next call shows the entry can still map afterwards.
        EXPECT_FALSE(entry.CreateAndMap(os::File(), "closed", &data, 0, 0));
        ASSERT_TRUE(entry.CreateAndMap(pack, "pack.bin", &data, 5, 10));
    }
    EXPECT_STREQ(entry.GetFileName(), "pack.bin");
    EXPECT_EQ(entry.GetFileSize(), 64u);
    EXPECT_EQ(Bytes(data, 10), content.substr(5, 10));  // the view outlives the pack's descriptor
    // The range is 10 bytes, but the seek stops at the 64-byte file size, and no read is possible
    // there.
    EXPECT_EQ(entry.Seek(100, CMappedFile::SEEK_TYPE_BEGIN), 64u);
    char byte;
    EXPECT_FALSE(entry.Read(&byte, 1));
}

TEST(MappedFileTest, RangesOfASharedViewAreBoundedAndKeepTheViewAlive) {
    testsupport::TempFolder folder;
    const std::string content = Pattern(64);
    ASSERT_TRUE(folder.Write("pack.bin", content));
    os::File pack;
    ASSERT_TRUE(pack.Open(folder / "pack.bin", os::FileAccess::Read, os::FileCreation::OpenExisting));
    auto view = std::make_shared<os::FileView>();
    ASSERT_TRUE(view->Map(pack, 0, content.size()));
    struct Case {
        uint32_t offset;
        uint32_t size;
        bool links;
    };
    const Case cases[] = {{0, 64, true},
                          {60, 4, true},
                          {60, 5, false},
                          {64, 1, false},
                          {0, 0, false},
                          {65, 0, false},
                          {0xFFFFFFF8u, 0x10, false}};
    for (const Case& c : cases) {
        CMappedFile entry;
        const void* data = nullptr;
        EXPECT_EQ(entry.LinkSharedView(view, "pack.bin", &data, c.offset, c.size), c.links)
            << c.offset << "+" << c.size;
        EXPECT_EQ(data != nullptr, c.links);
    }
    CMappedFile unmapped;
    EXPECT_FALSE(unmapped.LinkSharedView(nullptr, "none", nullptr, 0, 1));
    // A null view and a view that maps nothing are both refused.
    EXPECT_FALSE(unmapped.LinkSharedView(std::make_shared<os::FileView>(), "none", nullptr, 0, 1));

    CMappedFile entry;
    const void* data = nullptr;
    ASSERT_TRUE(entry.LinkSharedView(view, "pack.bin", &data, 5, 10));
    // The entry shares ownership of the view, so the data stays valid after the last outside
    // reference and the descriptor are gone.
    view.reset();  // the entry holds the view now
    pack.Close();
    EXPECT_STREQ(entry.GetFileName(), "pack.bin");
    EXPECT_EQ(entry.GetFileSize(), 64u);
    EXPECT_EQ(Bytes(data, 10), content.substr(5, 10));
    char bytes[10];
    ASSERT_TRUE(entry.Read(bytes, sizeof(bytes)));
    EXPECT_EQ(Bytes(bytes, sizeof(bytes)), content.substr(5, 10));
}

// Steps on a 10-byte range "0123456789" of a 64-byte file.
TEST(MappedFileTest, ReadAndSeekTable) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("file", "0123456789" + std::string(54, '-')));
    CMappedFile file;
    const void* data = nullptr;
    ASSERT_TRUE(file.CreateAndMap((folder / "file").c_str(), &data, 0, 10));

    struct Step {
        char op;  // 'r' read count (expect the text, or null for a failed read), 's' seek
        uint32_t value;
        int32_t mode;
        uint32_t position;  // after the step
        const char* read;
    };
    // Position 10 plus 0xFFFFFFFE wraps to 8; an end seek of 3 counts back from the 10-byte data
    // to 7, and one of 11 wraps to 0xFFFFFFFF.
    const Step steps[] = {
        {'r', 11, 0, 0, nullptr},
        {'r', 10, 0, 10, "0123456789"},  // exactly the remaining bytes
        {'r', 1, 0, 10, nullptr},
        {'r', 0, 0, 10, ""},
        {'s', 3, CMappedFile::SEEK_TYPE_BEGIN, 3, nullptr},
        {'r', 2, 0, 5, "34"},
        {'s', 4, CMappedFile::SEEK_TYPE_CURRENT, 9, nullptr},
        {'s', 5, CMappedFile::SEEK_TYPE_CURRENT, 10, nullptr},           // stops at the data size
        {'s', 0xFFFFFFFEu, CMappedFile::SEEK_TYPE_CURRENT, 8, nullptr},  // a step back, as unsigned
        {'s', 3, CMappedFile::SEEK_TYPE_END, 7, nullptr},
        {'r', 3, 0, 10, "789"},
        {'s', 100, CMappedFile::SEEK_TYPE_BEGIN, 64, nullptr},  // bounded by the file, not the data
        {'r', 1, 0, 64, nullptr},
        {'s', 11, CMappedFile::SEEK_TYPE_END, 0xFFFFFFFFu, nullptr},  // wraps
        {'r', 1, 0, 0xFFFFFFFFu, nullptr},                            // position + 1 wraps to 0
        {'r', 0, 0, 0xFFFFFFFFu, nullptr},
        {'s', 2, 7, 0xFFFFFFFFu, nullptr},  // unknown mode: shows the position
        {'s', 0, CMappedFile::SEEK_TYPE_BEGIN, 0, nullptr},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        if (step.op == 's') {
            EXPECT_EQ(file.Seek(step.value, step.mode), step.position) << "step " << i;
        } else {
            std::string buffer(step.value, '?');
            const bool read = file.Read(buffer.data(), step.value);
            EXPECT_EQ(read, step.read != nullptr) << "step " << i;
            EXPECT_EQ(buffer, read ? std::string(step.read) : std::string(step.value, '?')) << "step " << i;
        }
        // The seek point exists only up to the end of the data, so position 64 and the wrapped
        // positions give null.
        if (step.position <= file.Size()) {
            EXPECT_EQ(file.GetCurrentSeekPoint(), static_cast<const uint8_t*>(data) + step.position) << "step " << i;
        } else {
            EXPECT_EQ(file.GetCurrentSeekPoint(), nullptr) << "step " << i;
        }
    }
}

TEST(MappedFileTest, LinkedDataHasNoFileToSeekIn) {
    const char bytes[] = "abcdef";
    CMappedFile file;
    file.Link(6, bytes);
    // A begin seek is bounded by the file size, which linked data lacks, so it lands at 0; a
    // current seek is bounded by the 6 data bytes, so 3 + 2 reaches 5 after the read.
    EXPECT_EQ(file.Seek(4, CMappedFile::SEEK_TYPE_BEGIN), 0u);
    char out[3] = {};
    ASSERT_TRUE(file.Read(out, 3));
    EXPECT_EQ(Bytes(out, 3), "abc");
    EXPECT_EQ(file.Seek(2, CMappedFile::SEEK_TYPE_CURRENT), 5u);
}

TEST(MappedFileTest, DecodedEntryTakesAppendedBytes) {
    std::string content = Pattern(100);
    const std::vector<uint8_t> block =
        testsupport::WriteLZObject({reinterpret_cast<const uint8_t*>(content.data()), 100});
    auto object = std::make_unique<LZObject>();
    ASSERT_TRUE(DecodeLZObjectBlock(*object, block.data(), static_cast<uint32_t>(block.size()), nullptr));

    CMappedFile file;
    // The file takes ownership of the decoded object and takes its size from the 100 decoded
    // bytes.
    file.BindLZObject(std::move(object));
    ASSERT_EQ(file.Size(), 100u);
    const uint8_t* copy = file.AppendDataBlock("12345", 5);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(file.Size(), 105u);
    EXPECT_EQ(Bytes(copy, 105), content + "12345");
    // Appending again copies from the earlier copy, which must still be alive while it does.
    copy = file.AppendDataBlock("xyz", 3);
    EXPECT_EQ(Bytes(copy, 108), content + "12345xyz");
    // The seek point follows the newest copy.
    EXPECT_EQ(file.GetCurrentSeekPoint(), copy);

    auto buffered = std::make_unique<LZObject>();
    ASSERT_TRUE(buffered->AllocBuffer(40));
    // Here the size comes from the allocated buffer, since the object was never decoded.
    file.BindLZObjectWithBufferedSize(std::move(buffered));
    EXPECT_EQ(file.Size(), 40u);

    file.Destroy();
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_EQ(file.GetCurrentSeekPoint(), nullptr);
    char byte;
    EXPECT_FALSE(file.Read(&byte, 1));
}

TEST(FileBaseTest, ModesOpenCreateAndWrite) {
    testsupport::TempFolder folder;
    CFileBase file;
    EXPECT_FALSE(file.Create((folder / "missing").c_str(), CFileBase::FILEMODE_READ));
    // A failed read-mode open leaves the mode at 0 and creates nothing.
    EXPECT_EQ(file.GetMode(), 0);
    EXPECT_FALSE(folder.Exists("missing"));

    ASSERT_TRUE(file.Create((folder / "written").c_str(), CFileBase::FILEMODE_WRITE));
    EXPECT_EQ(file.GetMode(), CFileBase::FILEMODE_WRITE);
    EXPECT_EQ(file.GetFileSize(), 0u);
    ASSERT_TRUE(file.Write("hello", 5));
    ASSERT_TRUE(file.Write(" you", 4));
    EXPECT_EQ(file.GetFileSize(), 9u);
    file.Close();
    // After Close the size reads 0, and the file on disk keeps both writes in order.
    EXPECT_EQ(file.GetFileSize(), 0u);
    EXPECT_EQ(folder.Read("written"), "hello you");

    // Any other mode: read-only, created when missing.
    ASSERT_TRUE(file.Create((folder / "other").c_str(), 0));
    EXPECT_TRUE(folder.Exists("other"));
    EXPECT_FALSE(file.Write("x", 1));

    ASSERT_TRUE(file.Create((folder / "written").c_str(), CFileBase::FILEMODE_READ));
    EXPECT_EQ(file.GetFileSize(), 9u);
    EXPECT_FALSE(file.Create(folder.Path().c_str(), CFileBase::FILEMODE_READ));  // a folder is no file
    // The failed open of the folder also leaves the earlier file closed.
    EXPECT_FALSE(file.IsOpen());
}

TEST(FileBaseTest, NameIsCutTo259Characters) {
    CFileBase file;
    const std::string name = "/nonexistent/" + std::string(400, 'n');
    EXPECT_FALSE(file.Create(name.c_str(), CFileBase::FILEMODE_READ));
    // The stored name is cut to 259 characters even though the open fails.
    EXPECT_EQ(std::string(file.GetFileName()), name.substr(0, 259));
}

}  // namespace
