/*
 * Checks each manifest entry's file by size and then by SHA-256, sharing the work across threads
 * through CheckQueue. Each worker takes the next index from an atomic counter in largest-first
 * order. It skips entries that come after the earliest failure found so far, and records its
 * result in that entry's own slot. CheckListedFiles runs workers on extra threads and on the
 * caller, joins them all, then walks the results in manifest order. The first result that did not
 * pass is the verdict.
 */
#include "verifier/ListedFileCheck.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <numeric>
#include <thread>

#include "verifier/FileDigest.h"

namespace {

FileCheck CheckFile(const ManifestEntry& entry, const OpenListedFile& open, std::vector<uint8_t>& buffer,
                    os::File& file) {
    uint64_t size = 0;
    // A failed open, an unreadable size or a size differing from the listed one is reported as
    // Missing, without reading anything.
    if (!open(entry.path, file) || !file.GetSize(size) || size != entry.size) return FileCheck::Missing;
    FileDigest digest;
    uint64_t hashed = 0;
    // The listed size is the limit, so a file that grew after its size was read yields Longer.
    switch (DigestFile(file, entry.size, buffer, digest, hashed)) {
        case DigestResult::ReadError:
            return FileCheck::ReadError;
        case DigestResult::LongerThanLimit:
            return FileCheck::Longer;
        case DigestResult::Done:
            break;
    }
    // Fewer bytes than listed, or a different digest, yields Modified.
    return hashed == entry.size && digest == entry.digest ? FileCheck::Passed : FileCheck::Modified;
}

// The entries shared out to the threads, largest first, and what each check found.
class CheckQueue {
public:
    // entries, open and files are held by reference, so they must outlive the queue.
    CheckQueue(const std::vector<ManifestEntry>& entries, const OpenListedFile& open, std::vector<os::File>& files)
        : m_entries(entries),
          m_open(open),
          m_files(files),
          m_order(entries.size()),
          // An entry that was never checked has not passed.
          m_checks(entries.size(), FileCheck::Failed) {
        // Indices are sorted by descending size, and stable_sort keeps ties in manifest order.
        // Sizes 5, 9, 5 give the order 1, 0, 2.
        std::iota(m_order.begin(), m_order.end(), size_t{0});
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&entries](size_t a, size_t b) { return entries[a].size > entries[b].size; });
    }

    // Takes entries until none is left. Never throws.
    void Work() {
        std::vector<uint8_t> buffer;
        for (;;) {
            // fetch_add hands each position to exactly one thread, so no entry is checked twice.
            const size_t taken = m_next.fetch_add(1);
            if (taken >= m_order.size()) return;
            const size_t entry = m_order[taken];
            // A failure earlier in manifest order decides the verdict whatever this entry holds.
            if (entry > m_firstFailure.load()) continue;
            FileCheck check;
            try {
                check = CheckFile(m_entries[entry], m_open, buffer, m_files[entry]);
            } catch (...) {
                check = FileCheck::Failed;
            }
            // Each slot is written only by the thread that took its entry, and is read only after
            // every thread has joined.
            m_checks[entry] = check;
            if (check != FileCheck::Passed) {
                size_t first = m_firstFailure.load();
                // Lowers m_firstFailure to the smaller index. On a failed exchange,
                // compare_exchange_weak reloads first, and the loop stops once first is already
                // lower.
                while (entry < first && !m_firstFailure.compare_exchange_weak(first, entry)) {
                }
            }
        }
    }

    // Once every thread has finished.
    ListedFilesVerdict GetVerdict() const {
        // A skipped entry keeps its initial Failed, but it always comes after a real failure, so
        // the first non-passing slot is still a genuine result.
        for (size_t entry = 0; entry < m_checks.size(); ++entry) {
            if (m_checks[entry] != FileCheck::Passed) return {entry, m_checks[entry]};
        }
        return {m_checks.size(), FileCheck::Passed};
    }

private:
    const std::vector<ManifestEntry>& m_entries;
    const OpenListedFile& m_open;
    std::vector<os::File>& m_files;
    std::vector<size_t> m_order;
    std::vector<FileCheck> m_checks;
    std::atomic<size_t> m_next{0};
    std::atomic<size_t> m_firstFailure{SIZE_MAX};
};

}  // namespace

ListedFilesVerdict CheckListedFiles(const std::vector<ManifestEntry>& entries, const OpenListedFile& open,
                                    unsigned threads, std::vector<os::File>& files) {
    files.clear();
    files.resize(entries.size());
    CheckQueue queue(entries, open, files);
    // Zero threads becomes one, and the count never exceeds the number of entries. An empty
    // manifest still gets one worker.
    const size_t workers = std::clamp<size_t>(threads, 1, std::max<size_t>(entries.size(), 1));
    std::vector<std::thread> started;
    started.reserve(workers - 1);
    for (size_t i = 1; i < workers; ++i) {
        try {
            started.emplace_back(&CheckQueue::Work, &queue);
        } catch (...) {
            break;  // no more threads to be had: the ones there share the work
        }
    }
    // The calling thread works as well, so the check proceeds even when no thread could be
    // started.
    queue.Work();
    // Every thread is joined before the checks are read.
    for (std::thread& thread : started) thread.join();
    return queue.GetVerdict();
}
