// Seeds of the protocol's fuzz targets (the layout each target reads is at the top of its file).
// Server packets are made with the fake game server's builders.
#include <string_view>
#include <vector>

#include "tests/support/FakeGameServer.h"
#include "tests/support/SeedCorpora.h"

namespace {

using namespace std::string_view_literals;
using testsupport::GameServerCore;
using testsupport::SeedBytes;

// The dispatch target's input: the selector, then each packet as one chunk.
SeedBytes Dispatch(uint8_t selector, const std::vector<SeedBytes>& chunks) {
    SeedBytes bytes{selector};
    for (const SeedBytes& chunk : chunks) {
        bytes.push_back(static_cast<uint8_t>(chunk.size()));
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    return bytes;
}

void WriteSeeds(testsupport::SeedCorpora& seeds) {
    constexpr uint8_t kOffLine = 0, kHandShake = 1, kSmallBuffer = 0;
    seeds.Add("PhaseDispatch", "phases", Dispatch(kOffLine, {{0, 0, 0xFD, 1}, GameServerCore::Phase(2)}));
    seeds.Add("PhaseDispatch", "phase_close", Dispatch(kOffLine, {GameServerCore::Phase(0), GameServerCore::Phase(9)}));
    seeds.Add("PhaseDispatch", "unknown_header", Dispatch(kOffLine, {{0x0C, 0xFD, 1}}));
    seeds.Add("PhaseDispatch", "split_variable",
              Dispatch(kOffLine, {{0x04, 9, 0, 1}, {2, 3, 4, 5, 6}, GameServerCore::Phase(2)}));
    seeds.Add(
        "PhaseDispatch", "refused_sizes",
        Dispatch(kSmallBuffer, {GameServerCore::Variable(0x04, 2, {}), GameServerCore::Variable(0x22, 0xFFFF, {})}));
    seeds.Add("PhaseDispatch", "handshake",
              Dispatch(kHandShake, {GameServerCore::Handshake(7, 5000, 100), GameServerCore::Ping(),
                                    GameServerCore::HybridCrypt(0x98, {}), GameServerCore::HybridCrypt(0x99, {1, 2, 3}),
                                    SeedBytes(7, 0xFE), GameServerCore::Phase(2)}));
    seeds.Add("PhaseDispatch", "short_pack_keys", Dispatch(kHandShake, {GameServerCore::Variable(0x98, 4, {0})}));
    seeds.Add("PhaseDispatch", "early_completion",
              Dispatch(kHandShake, {GameServerCore::KeyAgreementCompleted(), GameServerCore::Phase(2)}));
    SeedBytes agreement = GameServerCore::KeyAgreement(256, SeedBytes(256, 0x5A));
    seeds.Add("PhaseDispatch", "key_agreement",
              Dispatch(kHandShake,
                       {SeedBytes(agreement.begin(), agreement.begin() + 200),
                        SeedBytes(agreement.begin() + 200, agreement.end()), GameServerCore::KeyAgreementCompleted()}));
    seeds.Add("PhaseDispatch", "empty", SeedBytes{});

    seeds.Add("ServerCommand", "quit", "QUIT"sv);
    seeds.Add("ServerCommand", "cube", "cube r_list 1 2 \"a b\""sv);
    seeds.Add("ServerCommand", "cards", "cards info 1 2 3 4 5 6 7 8 9 10 11 12"sv);
    seeds.Add("ServerCommand", "stone", "StoneDetect 100 2 90"sv);
    seeds.Add("ServerCommand", "emotions", "slap 1 2"sv);
    seeds.Add("ServerCommand", "unclosed", "messenger_auth \"Ann"sv);
    seeds.Add("ServerCommand", "numbers", "ObserverMode -99999999999"sv);
    seeds.Add("ServerCommand", "spaces", "     "sv);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, WriteSeeds); }
