// The channel-status checker's reply reader, fed without a socket. Input: one byte, the number
// of channels (0 to 7, ports 13000 + i), then chunks of one length byte and that many bytes;
// after each chunk the checker reads once.
#include <cstddef>
#include <cstdint>

#include "client/protocol/ServerStateChecker.h"
#include "client/protocol/fuzz/Chunks.h"
#include "engine/base/fuzz/QuietLog.h"

namespace {

class FuzzChecker : public CServerStateChecker {
public:
    FuzzChecker() { Stream().SetRecvBufferSize(kBufferSize); }
    void Feed(const uint8_t* bytes, size_t count) { Stream().FeedReceived(bytes, count); }
    using CServerStateChecker::ReadReply;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    if (size < 1) return 0;
    FuzzChecker checker;
    for (int i = 0; i < (data[0] & 7); ++i) checker.AddChannel(i, "127.0.0.1", 13000 + i);
    ForEachChunk(data, size, 1, [&](const uint8_t* bytes, size_t count) {
        checker.Feed(bytes, count);
        checker.ReadReply();
    });
    return 0;
}
