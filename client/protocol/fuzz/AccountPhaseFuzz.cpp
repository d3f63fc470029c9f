// The Login, Select and Loading dispatchers, fed through the stream's feed as if the socket had
// delivered the bytes. Input: one byte that picks the phase (bits 0-1: Login, Select, Loading,
// Login in direct enter; bit 2: a login key, so Login is entered with a key login instead of
// the password login that a plain session refuses) and the receive buffer's size (64 + 64 x
// the other bits), then chunks of one length byte and that many bytes; after each chunk the
// stream runs a few frames.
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
    const uint8_t selector = data[0];
    FuzzStream stream(64 + 64 * static_cast<size_t>(selector >> 3));
    if (selector & 4) stream.SetLoginKey(1);
    stream.SetLoginInfo("fuzz", "password");
    switch (selector & 3) {
        case 0:
            stream.SetLoginPhase();
            break;
        case 1:
            stream.SetSelectPhase();
            break;
        case 2:
            stream.SetLoadingPhase();
            break;
        default:
            stream.DirectEnter(0);
            stream.SetLoginPhase();
            break;
    }
    ForEachChunk(data, size, 1, [&](const uint8_t* bytes, size_t count) {
        stream.FeedReceived(bytes, count);
        for (int frame = 0; frame < 4; ++frame) stream.OnProcess();
    });
    DrainMessages();
    return 0;
}
