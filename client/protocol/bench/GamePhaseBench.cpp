// What the Game dispatcher costs per packet: a realistic mix of server packets (moves, position
// syncs, point changes, player adds with their additional information, updates, deletes with
// their re-adds, item sets and pings) fed to the stream and dispatched through GamePhase, with
// 500 actor records held (placed out of view, so no instances are made). The reference is a
// memcpy of each packet's bytes, packet by packet, measured in the same run. The summary gives
// packets per second, the ratio to the reference (the aim: 50 or less) and the heap allocations
// of one batch, counted by this program's allocation hook; the only ones allowed are the record
// map's nodes of the re-added VIDs.
// Run: build/client/protocol/client_protocol_game_phase_benchmark
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "client/player/PythonPlayer.h"
#include "client/protocol/PythonNetworkStream.h"
#include "client/protocol/tests/GamePackets.h"
#include "engine/base/fuzz/QuietLog.h"
#include "tests/support/MedianReporter.h"
#include "world/actor/ItemManager.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

}  // namespace

// The allocation hook: every allocation of the program passes here. (GCC cannot see that the
// matching delete below frees what this mallocs.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr uint32_t kRecords = 500;
constexpr uint32_t kFirstVID = 1000;
constexpr int32_t kFarAway = 40000;  // out of view of the main actor at the origin
constexpr uint32_t kItemVnum = 19;
constexpr int kMovesPerBatch = 120;

using protocoltest::Bytes;

std::vector<uint8_t> Add(uint32_t vid, int32_t x) { return protocoltest::CharacterAdd(vid, 6, 1, x, kFarAway, 10); }

std::vector<uint8_t> AdditionalInfo(uint32_t vid) {
    return protocoltest::AdditionalInfo({.vid = vid, .name = "Pc", .body = 11, .weapon = 12, .hair = 13, .level = 10});
}

struct SBatch {
    std::vector<uint8_t> bytes;
    std::vector<size_t> sizes;  // each packet's size, for the reference
    int readds = 0;

    void Append(const std::vector<uint8_t>& packet) {
        bytes.insert(bytes.end(), packet.begin(), packet.end());
        sizes.push_back(packet.size());
    }
};

// One frame's worth of a crowded map, every VID among the held records.
SBatch MakeBatch() {
    SBatch batch;
    uint32_t next = 0;
    const auto vid = [&next] { return kFirstVID + (next++ * 37) % kRecords; };
    for (int i = 0; i < kMovesPerBatch; ++i) {
        const uint32_t who = vid();
        batch.Append(Bytes(0x03).U8(1).U8(0).U8(18).U32(who).U32(kFarAway + i).U32(kFarAway).U32(5000 + i).U32(400));
        if (i % 4 == 0) {
            Bytes sync(0x05);
            sync.U16(0);
            for (int e = 0; e < 4; ++e) sync.U32(vid()).U32(kFarAway + e).U32(kFarAway);
            batch.Append(sync.StateSize());
        }
        if (i % 3 == 0) batch.Append(Bytes(0x11).Zeros(3).U32(vid()).U8(5).U32(static_cast<uint32_t>(-10)).U32(900));
        if (i % 10 == 0) {
            // A player seen again: its add and additional information replace its record.
            const uint32_t who2 = vid();
            batch.Append(Add(who2, kFarAway + i));
            batch.Append(AdditionalInfo(who2));
        }
        if (i % 8 == 0) {
            Bytes update(0x13);
            update.U32(vid()).U16(11).Zeros(10).U8(100).U8(100).U8(0).Zeros(8).U32(0).U16(0).U16(0).U32(10);
            batch.Append(update.U8(0).U32(0).U8(0).U32(0));
        }
        if (i % 30 == 0) {
            // A player leaving and coming back.
            const uint32_t who3 = vid();
            batch.Append(Bytes(0x02).U32(who3));
            batch.Append(Add(who3, kFarAway));
            batch.Append(AdditionalInfo(who3));
            ++batch.readds;
        }
        if (i % 12 == 0) {
            Bytes item(0x14);
            item.U8(1).U16(static_cast<uint32_t>(i % 90)).U32(kItemVnum).U8(1).U32(0).U32(0).U32(0).U32(0).U32(0);
            batch.Append(item.Zeros(21));
        }
        if (i % 60 == 0) batch.Append({0x2C});
        // Damage numbers and talk of the players around.
        if (i % 2 == 0) batch.Append(Bytes(0x87).U32(vid()).U8(1).I32(120 + i));
        if (i % 6 == 0) {
            Bytes chat(0x04);
            chat.U16(0).U8(0).U32(vid()).U8(1).Text("Pc : where is the blacksmith?", 29);
            batch.Append(chat.StateSize());
        }
    }
    return batch;
}

class CBenchStream : public CPythonNetworkStream {
public:
    CBenchStream() {
        SetRecvBufferSize(65536);
        SetSendBufferSize(16 << 20);  // the pongs pile up unsent
        SetGamePhase();
    }
    size_t ActorCount() { return GetNetworkActorManager().GetActorCount(); }
};

struct SWorld {
    CItemManager items;
    CPythonPlayer player;
    CBenchStream stream;
    SBatch batch = MakeBatch();
    std::vector<uint8_t> scratch = std::vector<uint8_t>(4096);

    SWorld() {
        items.MakeItemData(kItemVnum);
        for (uint32_t i = 0; i < kRecords; ++i) {
            stream.FeedReceived(Add(kFirstVID + i, kFarAway).data(), 43);
            stream.FeedReceived(AdditionalInfo(kFirstVID + i).data(), 65);
            while (stream.GetRecvBufferSize() > 0) stream.GamePhase();
        }
    }
    void Dispatch() {
        stream.FeedReceived(batch.bytes.data(), batch.bytes.size());
        while (stream.GetRecvBufferSize() > 0) stream.GamePhase();
    }
};

std::unique_ptr<SWorld> g_world;

void BM_GamePhaseDispatch(benchmark::State& state) {
    for (auto _ : state) {
        g_world->Dispatch();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_world->batch.sizes.size()));
}

void BM_PerPacketMemcpy(benchmark::State& state) {
    const SBatch& batch = g_world->batch;
    uint8_t* scratch = g_world->scratch.data();
    for (auto _ : state) {
        const uint8_t* at = batch.bytes.data();
        for (size_t size : batch.sizes) {
            std::memcpy(scratch, at, size);
            benchmark::DoNotOptimize(scratch);
            benchmark::ClobberMemory();
            at += size;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QuietLog();
    benchmark::RegisterBenchmark("BM_GamePhaseDispatch", BM_GamePhaseDispatch)
        ->Repetitions(5)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PerPacketMemcpy", BM_PerPacketMemcpy)
        ->Repetitions(5)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    g_world = std::make_unique<SWorld>();
    if (g_world->stream.ActorCount() != kRecords) {
        std::fprintf(stderr, "GamePhaseBench: %zu records held, not %u\n", g_world->stream.ActorCount(), kRecords);
        return 1;
    }

    // One batch, warmed, with the hook counting.
    g_world->Dispatch();
    g_allocations = 0;
    g_counting = true;
    g_world->Dispatch();
    g_counting = false;
    const long allocations = g_allocations.load();

    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double dispatch = reporter.Median("BM_GamePhaseDispatch").cpu;
    const double reference = reporter.Median("BM_PerPacketMemcpy").cpu;
    const size_t packets = g_world->batch.sizes.size();
    if (dispatch > 0.0 && reference > 0.0)
        std::printf(
            "\n%zu packets a batch (%zu bytes), %u records held: %.0f packets per second, %.1f ns a packet; "
            "dispatch / per-packet memcpy: %.1f (aim: 50 or less)\n",
            packets, g_world->batch.bytes.size(), kRecords, packets / dispatch * 1e9, dispatch / packets,
            dispatch / reference);
    std::printf("Heap allocations in one batch: %ld (record map nodes of re-added VIDs: %d)\n", allocations,
                g_world->batch.readds);
    benchmark::Shutdown();
    const bool clean = allocations <= g_world->batch.readds;
    g_world.reset();
    return clean ? 0 : 1;
}
