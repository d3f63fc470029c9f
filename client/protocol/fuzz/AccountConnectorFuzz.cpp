// The authentication connection's two chains, fed without a socket. Input: one byte that picks
// the state (bit 0: handshake or authentication), then chunks of one length byte and that many
// bytes; after each chunk the connection runs a few frames.
#include <cstddef>
#include <cstdint>

#include "client/protocol/AccountConnector.h"
#include "client/protocol/fuzz/Chunks.h"
#include "engine/base/fuzz/QuietLog.h"

namespace {

class FuzzConnector : public CAccountConnector {
public:
    using CAccountConnector::SetState;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    if (size < 1) return 0;
    FuzzConnector connector;
    connector.SetLoginInfo("fuzz", "password");
    connector.SetState(data[0] & 1 ? CAccountConnector::STATE_AUTH : CAccountConnector::STATE_HANDSHAKE);
    ForEachChunk(data, size, 1, [&](const uint8_t* bytes, size_t count) {
        connector.FeedReceived(bytes, count);
        for (int frame = 0; frame < 4; ++frame) connector.Process();
    });
    return 0;
}
