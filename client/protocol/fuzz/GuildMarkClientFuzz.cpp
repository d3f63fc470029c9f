// The mark server's clients fed without a socket, logged in. Input: one byte whose bit 0 picks
// the client (clear: the downloader, over a mark store without a folder; set: the uploader),
// then chunks of one length byte and that many bytes; after each chunk the client runs a few
// frames. Nothing here may touch the disk.
#include <cstddef>
#include <cstdint>

#include "client/features/GuildMarkManager.h"
#include "client/protocol/GuildMarkDownloader.h"
#include "client/protocol/GuildMarkUploader.h"
#include "client/protocol/fuzz/Chunks.h"
#include "engine/base/LZObject.h"
#include "engine/base/fuzz/QuietLog.h"

namespace {

template <class Client>
class LoggedIn : public Client {
public:
    LoggedIn() { Client::OnConnectSuccess(); }
};

template <class Client>
void Run(const uint8_t* data, size_t size) {
    LoggedIn<Client> client;
    ForEachChunk(data, size, 1, [&](const uint8_t* bytes, size_t count) {
        client.FeedReceived(bytes, count);
        for (int frame = 0; frame < 4; ++frame) client.Process();
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    if (size < 1) return 0;
    static CLZO* const lzo = new CLZO;  // the work memory, kept for the process
    (void)lzo;
    CGuildMarkManager marks;
    marks.SetMarkPathPrefix("fuzz");
    if (data[0] & 1)
        Run<CGuildMarkUploader>(data, size);
    else
        Run<CGuildMarkDownloader>(data, size);
    return 0;
}
