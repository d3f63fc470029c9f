// The OffLine and HandShake dispatchers, fed through the stream's feed as if the socket had
// delivered the bytes. Input: one byte that picks the phase (bit 0: 0 OffLine, 1 HandShake) and
// the receive buffer's size (32 + 16 x the other bits), then chunks of one length byte and that
// many bytes; after each chunk the stream runs a few frames.
#include <cstddef>
#include <cstdint>

#include "client/protocol/PythonNetworkStream.h"
#include "client/protocol/fuzz/Chunks.h"
#include "client/protocol/fuzz/DrainMessages.h"
#include "engine/base/fuzz/QuietLog.h"

namespace {

class FuzzStream : public CPythonNetworkStream {
public:
    explicit FuzzStream(size_t capacity) {
        SetRecvBufferSize(capacity);
        SetSendBufferSize(4096);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    if (size < 1) return 0;
    FuzzStream stream(32 + 16 * static_cast<size_t>(data[0] >> 1));
    if (data[0] & 1) stream.SetHandShakePhase();
    ForEachChunk(data, size, 1, [&](const uint8_t* bytes, size_t count) {
        stream.FeedReceived(bytes, count);
        // Answers pile up unsent; a full send buffer is one more refusal to survive.
        for (int frame = 0; frame < 4; ++frame) stream.OnProcess();
    });
    DrainMessages();
    return 0;
}
