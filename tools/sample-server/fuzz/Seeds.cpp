// Seeds of the sample server's intake target: a state byte (0 handshake, 1 auth, 2 login,
// 3 select, 4 loading, 5 game, 6 mark; see SampleServerFuzz.cpp), then client packets of that state
// as the test client builds them, without sequence bytes (the default settings).
#include "tests/support/ProtocolTestClient.h"
#include "tests/support/SeedCorpora.h"

namespace {

using testsupport::Join;
using testsupport::ProtocolTestClient;
using testsupport::SeedBytes;

void Write(testsupport::SeedCorpora& seeds) {
    const SeedBytes handshake{0};
    const SeedBytes echo{0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    SeedBytes agreement{0xFB, 0x20, 0, 0x20, 0};
    agreement.resize(261, 0x5A);
    seeds.Add("SampleServer", "handshake", Join({handshake, echo, agreement}));
    seeds.Add("SampleServer", "auth",
              Join({SeedBytes{1}, ProtocolTestClient::AuthLogin("sample", "wrong"),
                    ProtocolTestClient::AuthLogin("sample", "sample"), SeedBytes{0xFE}}));
    seeds.Add(
        "SampleServer", "login",
        Join({SeedBytes{2}, ProtocolTestClient::KeyLogin("sample", 7), ProtocolTestClient::Login("sample", "sample")}));
    seeds.Add("SampleServer", "select", SeedBytes{3, 0x5A, 2, 0x06, 1, 0x06, 4});
    SeedBytes version{0xFD};
    version.resize(67, 'v');
    seeds.Add("SampleServer", "loading", Join({SeedBytes{4}, version, SeedBytes{0x0A}}));
    seeds.Add(
        "SampleServer", "game",
        Join({SeedBytes{5}, ProtocolTestClient::State(1, 10, 51000, 51000, 5), ProtocolTestClient::Chat(0, "hello"),
              ProtocolTestClient::Chat(6, "/quit"), ProtocolTestClient::Whisper("Borin", "hi"),
              ProtocolTestClient::Whisper("Nobody", "hi"), SeedBytes{0x3D, 1, 0, 0, 0}, SeedBytes{0x0B, 1, 1, 0},
              SeedBytes{0x08, 15, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, ProtocolTestClient::Chat(0, "/phase_select"),
              SeedBytes{0x06, 1, 0x0A}}));
    seeds.Add("SampleServer", "logout", Join({SeedBytes{5}, ProtocolTestClient::Chat(0, "/logout")}));
    // The mark service: the index request, a block request of image 0 (80 CRCs), a symbol
    // request, a pong.
    SeedBytes blocks{0x65, 0};
    blocks.resize(2 + 4 * 80, 0x11);
    seeds.Add("SampleServer", "mark",
              Join({SeedBytes{6, 0x68}, blocks, SeedBytes{0x71, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, SeedBytes{0xFE}}));
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
