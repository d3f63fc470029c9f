/*
 * Checks CheckListedFiles against twelve real files whose digests and sizes come from DigestFile,
 * so an unchanged manifest passes. Each case puts faults into a copy of the entries and runs the
 * check on 1, 3 and 16 threads. The verdict must name the earliest faulty entry in manifest order,
 * whatever the thread count or the order the files are checked in. A changed size or a missing
 * path reads as Missing, a changed digest as Modified, and an exception from the opener as Failed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <new>

#include "tests/support/TempFolder.h"
#include "verifier/FileDigest.h"
#include "verifier/ListedFileCheck.h"

namespace {

constexpr size_t kFileCount = 12;

// Files whose size grows with their place in the manifest, so the largest-first order checks
// the last entries first.
class ListedFileCheckTest : public ::testing::Test {
protected:
    ListedFileCheckTest() {
        for (size_t i = 0; i < kFileCount; ++i) {
            // File i holds 100 + i * 40000 bytes, so file 0 has 100 and file 11 has 440100. Adding
            // i to each byte makes every file's content differ from the others'.
            std::string content(100 + i * 40000, '\0');
            for (size_t at = 0; at < content.size(); ++at) content[at] = static_cast<char>(at * 7 + i);
            ManifestEntry entry;
            entry.path = "f" + std::to_string(i);
            m_folder.Write(entry.path, content);
            os::File file;
            std::vector<uint8_t> buffer;
            if (file.Open(m_folder / entry.path, os::FileAccess::Read, os::FileCreation::OpenExisting))
                DigestFile(file, UINT64_MAX, buffer, entry.digest, entry.size);
            m_entries.push_back(entry);
        }
    }

    testsupport::TempFolder m_folder;
    std::vector<ManifestEntry> m_entries;
};

enum class Fault { OtherSize, Absent, OtherDigest, Throws };

TEST_F(ListedFileCheckTest, TheFirstFailureInManifestOrderDecidesOnAnyNumberOfThreads) {
    struct Case {
        std::vector<std::pair<size_t, Fault>> faults;
        ListedFilesVerdict expected;
    };
    const Case cases[] = {
        {{}, {kFileCount, FileCheck::Passed}},
        {{{3, Fault::OtherDigest}}, {3, FileCheck::Modified}},
        {{{11, Fault::OtherDigest}}, {11, FileCheck::Modified}},
        {{{3, Fault::Absent}, {10, Fault::OtherDigest}}, {3, FileCheck::Missing}},
        {{{10, Fault::Absent}, {3, Fault::OtherDigest}}, {3, FileCheck::Modified}},
        {{{11, Fault::Throws}, {5, Fault::OtherSize}}, {5, FileCheck::Missing}},
        {{{0, Fault::Throws}, {11, Fault::OtherDigest}}, {0, FileCheck::Failed}},
        {{{7, Fault::OtherSize}, {8, Fault::OtherSize}, {9, Fault::Throws}}, {7, FileCheck::Missing}},
    };
    for (const Case& c : cases) {
        std::vector<ManifestEntry> entries = m_entries;
        std::string throwing;
        for (const auto& [entry, fault] : c.faults) {
            switch (fault) {
                case Fault::OtherSize:
                    // One more byte than the file really holds makes the size comparison fail,
                    // which is reported as Missing.
                    entries[entry].size += 1;
                    break;
                case Fault::Absent:
                    entries[entry].path += ".gone";
                    break;
                case Fault::OtherDigest:
                    // Flipping one bit of digest byte 17 keeps the path and size right, so only
                    // the digest comparison can fail.
                    entries[entry].digest[17] ^= 0x40;
                    break;
                case Fault::Throws:
                    // The opener below throws for this path instead of opening it.
                    throwing = entries[entry].path;
                    break;
            }
        }
        for (unsigned threads : {1u, 3u, 16u}) {
            std::atomic<size_t> opened{0};
            // The counter is atomic because the check may call the opener from several threads at
            // once.
            const OpenListedFile open = [&](const std::string& path, os::File& file) {
                ++opened;
                // When entry 0 throws, the expected verdict is Failed at 0, even though entry 11
                // is also faulty.
                if (path == throwing) throw std::bad_alloc();
                return file.Open(m_folder / path, os::FileAccess::Read, os::FileCreation::OpenExisting);
            };
            std::vector<os::File> files;
            const ListedFilesVerdict verdict = CheckListedFiles(entries, open, threads, files);
            const std::string where = std::to_string(c.faults.size()) + " faults, first expected at " +
                                      std::to_string(c.expected.entry) + ", " + std::to_string(threads) + " threads";
            EXPECT_EQ(verdict.entry, c.expected.entry) << where;
            EXPECT_EQ(verdict.check, c.expected.check) << where;
            // The output holds one slot per entry whether or not the check passed.
            ASSERT_EQ(files.size(), kFileCount);
            if (c.expected.check == FileCheck::Passed) {
                // On a pass every file is opened exactly once and left open in its slot.
                EXPECT_EQ(opened.load(), kFileCount) << "each file is checked once";
                for (const os::File& file : files) EXPECT_TRUE(file.IsOpen());
            }
        }
    }
}

// With no entries the verdict is entry 0, which equals the count, with Passed, and no file slots.
TEST_F(ListedFileCheckTest, NoEntriesPass) {
    std::vector<os::File> files;
    const ListedFilesVerdict verdict = CheckListedFiles(
        {}, [](const std::string&, os::File&) { return false; }, 4, files);
    EXPECT_EQ(verdict.entry, 0u);
    EXPECT_EQ(verdict.check, FileCheck::Passed);
    EXPECT_TRUE(files.empty());
}

}  // namespace
