// Seeds of the protocol's fuzz targets (the layout each target reads is at the top of its file).
// Server packets are made with the fake game server's builders.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/FakeAuthServer.h"
#include "tests/support/FakeGameServer.h"
#include "tests/support/SeedCorpora.h"

namespace {

using namespace std::string_view_literals;
using testsupport::AuthServerDriver;
using testsupport::GameServerCore;
using testsupport::SeedBytes;
using testsupport::StatusEndpoint;

// The dispatch targets' input: the selector, then each packet as one chunk (a packet longer
// than a chunk can be goes in chunks of 255 bytes).
SeedBytes Dispatch(uint8_t selector, const std::vector<SeedBytes>& chunks) {
    SeedBytes bytes{selector};
    for (const SeedBytes& chunk : chunks) {
        size_t at = 0;
        do {
            const size_t count = std::min<size_t>(255, chunk.size() - at);
            bytes.push_back(static_cast<uint8_t>(count));
            bytes.insert(bytes.end(), chunk.begin() + static_cast<std::ptrdiff_t>(at),
                         chunk.begin() + static_cast<std::ptrdiff_t>(at + count));
            at += count;
        } while (at < chunk.size());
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

    // Login, Select and Loading: selector bits 0-1 the phase, bit 2 a login key.
    constexpr uint8_t kLogin = 4, kLoginByPassword = 0, kSelect = 1, kLoading = 2, kDirectLogin = 7;
    testsupport::AccountSlotRecord slot;
    slot.id = 3;
    slot.name = std::string(25, 'n');
    testsupport::MainCharacterRecord main;
    main.name = "main";
    main.music = std::string(25, 'm');
    seeds.Add("AccountPhase", "login",
              Dispatch(kLogin, {GameServerCore::LoginFailure("WRONG"),
                                GameServerCore::Empire(2),
                                GameServerCore::MatrixCard(1, 2),
                                {0xCA},
                                GameServerCore::LoginKey(9),
                                GameServerCore::Phase(3)}));
    seeds.Add("AccountPhase", "character_lists",
              Dispatch(kLogin, {GameServerCore::CharacterList(0x20, {slot, slot}),
                                GameServerCore::CharacterList(0x06, {slot})}));
    seeds.Add("AccountPhase", "password_refused", Dispatch(kLoginByPassword, {GameServerCore::Ping()}));
    seeds.Add("AccountPhase", "direct_enter",
              Dispatch(kDirectLogin, {GameServerCore::CharacterList(0x20, {slot}), GameServerCore::Phase(3)}));
    seeds.Add("AccountPhase", "select",
              Dispatch(kSelect, {GameServerCore::CreateSuccess(5, slot),
                                 GameServerCore::CreateSuccess(1, slot),
                                 GameServerCore::CreateFailure(3),
                                 GameServerCore::DeleteSuccess(9),
                                 GameServerCore::ChangeName(3, std::string(25, 'r')),
                                 GameServerCore::ChangeName(8, "x"),
                                 SeedBytes(17, 0x11),
                                 {0x0B}}));
    seeds.Add("AccountPhase", "loading",
              Dispatch(kLoading, {GameServerCore::MainCharacter(0x8A, main), GameServerCore::MainCharacter(0x0F, main),
                                  SeedBytes(50, 0x13), GameServerCore::Phase(5)}));
    seeds.Add("AccountPhase", "points", Dispatch(kLoading, {GameServerCore::Points(1), GameServerCore::Ping()}));

    // The authentication chains: selector bit 0 the authentication state.
    constexpr uint8_t kHandshakeState = 0, kAuthState = 1;
    seeds.Add("AccountConnector", "handshake",
              Dispatch(kHandshakeState,
                       {GameServerCore::Phase(1), GameServerCore::Handshake(7, 5000, 100), GameServerCore::Ping(),
                        GameServerCore::HybridCrypt(0x98, {1, 2}), GameServerCore::Phase(10)}));
    seeds.Add("AccountConnector", "early_completion",
              Dispatch(kHandshakeState, {GameServerCore::KeyAgreementCompleted()}));
    seeds.Add("AccountConnector", "short_pack_keys", Dispatch(kAuthState, {GameServerCore::Variable(0x99, 4, {0})}));
    seeds.Add("AccountConnector", "auth",
              Dispatch(kAuthState, {{0},
                                    GameServerCore::LoginFailure("BAD"),
                                    GameServerCore::MatrixCard(3, 4),
                                    AuthServerDriver::MatrixQuiz("quiz"),
                                    AuthServerDriver::PasspodRequest(),
                                    AuthServerDriver::AuthSuccess(5, 0)}));
    seeds.Add("AccountConnector", "pack_registration",
              Dispatch(kAuthState, {AuthServerDriver::PackRegistration(std::string(256, 'p'), 1),
                                    AuthServerDriver::AuthSuccess(5, 1)}));
    seeds.Add("AccountConnector", "unknown_header", Dispatch(kAuthState, {{0x42, 0x2C}}));

    // The status reply: the first byte the channel count.
    const SeedBytes reply = StatusEndpoint::Reply(3, {{13000, 1}, {13001, 2}, {999, 3}});
    seeds.Add("StatusReply", "reply", Dispatch(3, {reply}));
    seeds.Add("StatusReply", "split",
              Dispatch(2, {SeedBytes(reply.begin(), reply.begin() + 3), SeedBytes(reply.begin() + 3, reply.end())}));
    seeds.Add("StatusReply", "negative_count", Dispatch(1, {StatusEndpoint::Reply(-5, {})}));
    seeds.Add("StatusReply", "large_count", Dispatch(1, {StatusEndpoint::Reply(0x7FFFFFFF, {})}));
    seeds.Add("StatusReply", "stray_bytes", Dispatch(1, {{1, 2, 0xD2}}));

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
