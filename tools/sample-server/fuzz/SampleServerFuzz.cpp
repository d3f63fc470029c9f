// One client's bytes into the sample server's intake: the first byte picks the state the
// client starts in (handshake, auth, login, select, loading, game, mark), the rest arrives in
// chunks of up to 64 bytes while the clock runs. A second client plays in the Game phase
// meanwhile, so fan-out reaches it. Never a crash; what waits for either client stays bounded.
#include <cstddef>
#include <cstdint>

#include "tools/sample-server/SampleWorld.h"

namespace {

constexpr size_t kMostOutput = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    using sampleserver::Service;
    using sampleserver::SessionState;
    const SessionState states[] = {SessionState::Handshake, SessionState::Auth,    SessionState::Login,
                                   SessionState::Select,    SessionState::Loading, SessionState::Game,
                                   SessionState::Mark};
    const SessionState state = states[data[0] % 7];
    const Service service = state == SessionState::Auth   ? Service::Auth
                            : state == SessionState::Mark ? Service::Mark
                                                          : Service::Game;
    sampleserver::SampleWorld world(sampleserver::SampleSettings{}, {});
    uint32_t now = 0;
    const uint32_t other = world.AddClientInState(Service::Game, SessionState::Game, now);
    const uint32_t client = world.AddClientInState(service, state, now);
    for (size_t offset = 1; offset < size && !world.IsClosed(client); offset += 64) {
        const size_t count = size - offset < 64 ? size - offset : 64;
        world.Intake(client, data + offset, count, now);
        now += 250;
        world.Tick(now);
        for (uint32_t id : {client, other}) {
            const sampleserver::PacketBytes* output = world.Output(id);
            if (output && output->size() > kMostOutput) __builtin_trap();
        }
    }
    return 0;
}
