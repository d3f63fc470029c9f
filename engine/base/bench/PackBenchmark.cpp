// How fast a pack hands out its entries against the raw work of each storage type, in the same
// run: a pack of 110 entries of 70 KB to 1 MB (64 MiB as raw data) is built with the pack
// builder once per type, and every entry is read through CVaskPack::Get, and the raw way:
//   type 0: Get, then the bytes copied out, against copying them from one mapping of the file;
//   type 1: Get against lzo1x_decompress_safe of the same blocks into one buffer;
//   type 2: Get against the program's XTEA and lzo1x_decompress_safe of the same blocks.
// Files are in the page cache and mapped pages touched before timing, so this measures the
// reads, not the disk. Both ways run side by side in every iteration; all the work runs on the
// benchmark's thread, so they are timed by its CPU time, which a busy machine disturbs least.
// Run: build/engine/base/bench/pack_benchmark (flags as Google Benchmark's).
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Constants.h"
#include "engine/base/FolderInstallationFiles.h"
#include "engine/base/LZObject.h"
#include "engine/base/MappedFile.h"
#include "engine/base/VaskPack.h"
#include "engine/base/XTEA.h"
#include "platform/os/ByteReader.h"
#include "platform/os/File.h"
#include "platform/os/Process.h"
#include "tests/support/SideBySide.h"
#include "tools/pack/PackBuilder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntryCount = 110;
constexpr size_t kSmallestEntry = 70 * 1000;
constexpr size_t kLargestEntry = 1000 * 1000;
constexpr uint8_t kTypes[] = {PACK_STORAGE_RAW, PACK_STORAGE_LZO, PACK_STORAGE_LZO_KEYED};

// Data that LZO halves, about as game data compresses: runs of noise and runs copied from
// up to 4 KiB back.
std::vector<uint8_t> MakeContent(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (size_t at = 0; at < size;) {
        const size_t run = std::min<size_t>(16 + (next() >> 27), size - at);
        const uint32_t distance = 1 + (next() >> 20);
        if ((next() >> 31) && at >= distance) {
            for (size_t i = 0; i < run; ++i) bytes[at + i] = bytes[at + i - distance];
        } else {
            for (size_t i = 0; i < run; ++i) bytes[at + i] = static_cast<uint8_t>(next() >> 24);
        }
        at += run;
    }
    return bytes;
}

// Entry sizes from 70 KB to 1 MB, more of them large, adding up to about 64 MiB.
std::vector<size_t> MakeSizes() {
    std::vector<size_t> sizes;
    for (int i = 0; i < kEntryCount; ++i) {
        const double position = std::pow(double(i) / (kEntryCount - 1), 0.72);
        sizes.push_back(kSmallestEntry + static_cast<size_t>(position * (kLargestEntry - kSmallestEntry)));
    }
    return sizes;
}

std::string EntryName(int i) { return "bench/texture" + std::to_string(i) + ".dds"; }

struct BenchPack {
    CVaskPack pack;
    os::File file;
    os::FileView view;                   // the whole file, for the raw reads
    std::vector<const uint8_t*> blocks;  // each entry's stored bytes inside the view
    std::vector<uint32_t> storedSizes;
};

class Packs {
public:
    Packs()
        : m_folder(fs::temp_directory_path() / ("torva2-pack-bench-" + std::to_string(getpid()))),
          m_files(m_folder.string()) {
        fs::create_directories(m_folder / "pack");
        const std::vector<size_t> sizes = MakeSizes();
        for (int i = 0; i < kEntryCount; ++i) m_rawBytes += sizes[i];
        for (uint8_t type : kTypes) {
            packtool::CPackBuilder builder;
            for (int i = 0; i < kEntryCount; ++i) {
                std::string error;
                if (!builder.Add(EntryName(i), MakeContent(sizes[i], i), type, &error)) Fail(error);
            }
            const std::string name = "pack/bench" + std::to_string(type);
            if (!builder.Write((m_folder / (name + ".velmarix")).string())) Fail("cannot write " + name);
            m_files.Allow(name + ".velmarix");
        }
        SetInstallationFiles(&m_files);
        if (!os::SetCurrentFolder(m_folder.string())) Fail("cannot enter " + m_folder.string());
        for (uint8_t type : kTypes) Open(type);
        std::printf("%d entries of %zu to %zu bytes, %.1f MiB in all; pack files of", kEntryCount, sizes.front(),
                    sizes.back(), m_rawBytes / 1048576.0);
        for (uint8_t type : kTypes) std::printf(" %.1f MiB (type %d)", m_packs[type].view.Size() / 1048576.0, type);
        std::printf("\n");
    }
    ~Packs() {
        SetInstallationFiles(nullptr);
        fs::remove_all(m_folder);
    }

    BenchPack& Get(uint8_t type) { return m_packs[type]; }
    uint64_t RawBytes() const { return m_rawBytes; }

private:
    [[noreturn]] static void Fail(const std::string& why) {
        std::fprintf(stderr, "cannot make the bench packs: %s\n", why.c_str());
        std::exit(1);
    }

    void Open(uint8_t type) {
        BenchPack& bench = m_packs[type];
        const std::string name = "pack/bench" + std::to_string(type);
        const std::string path = (m_folder / (name + ".velmarix")).string();
        TPackEntryMap map;
        uint64_t size = 0;
        if (!bench.pack.Create(map, name.c_str(), "*", true, nullptr) ||
            !bench.file.Open(path, os::FileAccess::Read, os::FileCreation::OpenExisting) || !bench.file.GetSize(size) ||
            !bench.view.Map(bench.file, 0, size)) {
            Fail("cannot open " + path);
        }
        const uint32_t dataStart =
            packformat::kHeaderSize + (LoadLE32(bench.view.Data() + 2) ^ constants::kPackIndexLengthMask);
        for (int i = 0; i < kEntryCount; ++i) {
            const SPackIndexEntry* entry = bench.pack.GetEntry(EntryName(i));
            if (!entry) Fail("no entry " + EntryName(i));
            bench.blocks.push_back(bench.view.Data() + dataStart + entry->dataPosition);
            bench.storedSizes.push_back(static_cast<uint32_t>(entry->storedSize));
        }
    }

    fs::path m_folder;
    CAllowListInstallationFiles m_files;
    uint64_t m_rawBytes = 0;
    BenchPack m_packs[3];
};

Packs& GetPacks() {
    static Packs packs;
    return packs;
}

// What every read hands its bytes to: a buffer as large as the largest entry.
std::vector<uint8_t>& Output() {
    static std::vector<uint8_t> output(kLargestEntry, 1);
    return output;
}

bool ReadThroughPack(BenchPack& bench, uint8_t type, int i) {
    CMappedFile file;
    const void* data = nullptr;
    if (!bench.pack.Get(file, EntryName(i), &data)) return false;
    if (type == PACK_STORAGE_RAW) std::memcpy(Output().data(), data, file.Size());
    benchmark::DoNotOptimize(data);
    return true;
}

bool ReadRaw(BenchPack& bench, uint8_t type, int i, std::vector<uint8_t>& plain) {
    const uint8_t* block = bench.blocks[i];
    if (type == PACK_STORAGE_RAW) {
        std::memcpy(Output().data(), block, bench.storedSizes[i]);
        return true;
    }
    const uint32_t encipheredSize = LoadLE32(block + 4);
    const uint32_t compressedSize = LoadLE32(block + 8);
    lzo_uint length = LoadLE32(block + 12);
    const uint8_t* stream = block + LZObject::kHeaderSize;
    if (type == PACK_STORAGE_LZO_KEYED) {
        XTEADecipher({plain.data(), encipheredSize}, {block + 16, encipheredSize}, constants::kPackEntryKey,
                     encipheredSize);
        stream = plain.data() + 4;
    }
    return lzo1x_decompress_safe(stream, compressedSize, Output().data(), &length, nullptr) == LZO_E_OK;
}

void BM_GetAgainstRaw(benchmark::State& state) {
    const auto type = static_cast<uint8_t>(state.range(0));
    BenchPack& bench = GetPacks().Get(type);
    std::vector<uint8_t> plain(kLargestEntry + 64);
    const auto throughPack = [&] {
        bool read = true;
        for (int i = 0; i < kEntryCount; ++i) read = ReadThroughPack(bench, type, i) && read;
        return read;
    };
    const auto raw = [&] {
        bool read = true;
        for (int i = 0; i < kEntryCount; ++i) read = ReadRaw(bench, type, i, plain) && read;
        return read;
    };
    // Pages mapped and buffers taken before the clock runs.
    throughPack();
    raw();
    testsupport::SideBySide sides(testsupport::SideBySideClock::Cpu, {"Get", "raw"}, GetPacks().RawBytes());
    for (auto _ : state) sides.RunEach(state, {throughPack, raw});
    sides.Report(state, {{"Get/raw", 0, 1}});
}

// 0: raw entries against one mapping; 1: LZO against lzo1x_decompress_safe; 2: LZO under the
// entry key against XTEA and lzo1x_decompress_safe.
BENCHMARK(BM_GetAgainstRaw)
    ->Arg(PACK_STORAGE_RAW)
    ->Arg(PACK_STORAGE_LZO)
    ->Arg(PACK_STORAGE_LZO_KEYED)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSideBySideBenchmarks(argc, argv, 15); }
