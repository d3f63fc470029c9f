// The mark server's clients: over loopback with the fake mark server the login, the mark index
// and block exchange, the symbol requests and files, the mark and symbol uploads with their
// errors; fed without a socket, the messages each client refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/base/FrontEndGlobals.h"
#include "client/features/GuildMarkManager.h"
#include "client/protocol/GuildMarkDownloader.h"
#include "client/protocol/GuildMarkUploader.h"
#include "client/protocol/tests/ProtocolTestSupport.h"
#include "engine/base/Hash.h"
#include "engine/base/LZObject.h"
#include "platform/os/HeldFolder.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/FakeMarkServer.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TempFolder.h"

namespace {

using protocoltest::Concat;
using protocoltest::LE32;
using protocoltest::StepUntil;
using testsupport::ClientPacket;
using testsupport::MarkBlockRecord;
using testsupport::MarkLogin;
using testsupport::MarkServerBook;
using testsupport::MarkServerDriver;
using testsupport::PacketBytes;

// The login values both clients are started with; Connect checks that the server's mark login
// received them unchanged.
constexpr uint32_t kHandle = 0x11223344;
constexpr uint32_t kRandomKey = 0x55667788;

class TestDownloader : public CGuildMarkDownloader {
public:
    using CGuildMarkDownloader::OnConnectSuccess;
    // Hands the bytes straight to the receive buffer without a socket and returns FeedReceived's
    // result, so a test can frame messages after OnConnectSuccess alone.
    bool Feed(const PacketBytes& bytes) { return FeedReceived(bytes.data(), bytes.size()); }
};

class TestUploader : public CGuildMarkUploader {
public:
    using CGuildMarkUploader::OnConnectSuccess;
    bool Feed(const PacketBytes& bytes) { return FeedReceived(bytes.data(), bytes.size()); }
};

CNetworkAddress ServerAddress(const MarkServerDriver& server) {
    CNetworkAddress address;
    // Peer() is reached through a non-const reference, so the const server is cast; the address is
    // the fake peer's host and the port it listens on.
    address.Set(testsupport::FakePeer::kHost, const_cast<MarkServerDriver&>(server).Peer().GetPort());
    return address;
}

// ARGB pixels of one colour, with the index mixed into the red channel so rows differ.
std::vector<uint32_t> Pixels(uint32_t width, uint32_t height) {
    std::vector<uint32_t> pixels;
    // Alpha is always 0xFF; the index from bit 16 up fills red, and from 256 on it spills into the
    // alpha byte, which is already set, so red holds the index's low eight bits. Pixel 1 is
    // 0xFF012040.
    for (uint32_t i = 0; i < width * height; ++i) pixels.push_back(0xFF000000u | (i << 16) | 0x2040u);
    return pixels;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A program folder with the mark store over it; symbols live in "mark/10".
class GuildMarkClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The held folder must be open before the mark store and the downloader are pointed at it;
        // all later file reads and writes go through it.
        ASSERT_TRUE(m_held.Open(m_folder.Path()));
        m_marks.SetProgramFolder(&m_held);
        m_marks.SetMarkPathPrefix("p");
        m_downloader.SetProgramFolder(&m_held);
        SetGuildSymbolPath("10");
    }

    // Steps the downloader until the server's peer sees the connection close; false when bytes
    // arrived meanwhile or it stayed open.
    bool ClosesSilently(MarkServerDriver& server) {
        PacketBytes received;
        // Each step runs the downloader once, then drains what the server's peer has;
        // ReadAvailable returning false marks the close, and any bytes seen on the way make the
        // result false.
        const bool closed = StepUntil([&] { m_downloader.Process(); },
                                      [&] {
                                          PacketBytes bytes;
                                          const bool open = server.Peer().ReadAvailable(bytes);
                                          received.insert(received.end(), bytes.begin(), bytes.end());
                                          return !open;
                                      });
        return closed && received.empty();
    }

    static bool Connect(MarkServerDriver& server) {
        MarkLogin login;
        // The steps short-circuit in order: no login runs before the accept, and work starts only
        // after the login carried kHandle and kRandomKey.
        return server.Accept() && server.RunMarkLogin(login) && login.handle == kHandle &&
               login.randomKey == kRandomKey && server.StartWork();
    }

    CLZO m_lzo;
    testsupport::ErrorStreamCapture m_errors;
    testsupport::TempFolder m_folder;
    os::HeldFolder m_held;
    CGuildMarkManager m_marks;
    TestDownloader m_downloader;
    TestUploader m_uploader;
};

TEST_F(GuildMarkClientTest, ChangedBlockIsStoredAndSavedThenTheDownloadCompletes) {
    std::vector<uint8_t> raw(SGuildMarkBlock::SIZE, 0x5A);
    SGuildMarkBlock block;
    // A block of 0x5A bytes is compressed so the book can serve its compressed bytes and CRC as
    // block 5 of image 0, while the index gives guild 10 mark id 3.
    block.Compress(raw.data());
    MarkServerBook book;
    book.index = {{10, 3}};
    book.blocks[0] = {MarkBlockRecord{5, block.crc, PacketBytes(block.compBuf, block.compBuf + block.compSize)}};

    MarkServerDriver server([&] { m_downloader.Process(); });
    ASSERT_TRUE(m_downloader.ConnectForMarks(ServerAddress(server), kHandle, kRandomKey));
    ASSERT_TRUE(Connect(server));
    ASSERT_TRUE(server.Serve(book, 2000));

    // Serving the index and the one changed block completes the mark work, and the downloader goes
    // offline by itself.
    EXPECT_EQ(m_downloader.GetState(), CGuildMarkDownloader::STATE_OFFLINE);
    EXPECT_FALSE(m_downloader.IsOnline());
    EXPECT_EQ(m_marks.GetMarkID(10), 3u);
    uint32_t crcs[CGuildMarkImage::BLOCK_TOTAL_COUNT];
    ASSERT_TRUE(m_marks.GetBlockCRCList(0, crcs));
    EXPECT_EQ(crcs[5], block.crc);
    // The saved file holds the block: a fresh store reads the same CRC from it.
    CGuildMarkManager reread;
    reread.SetProgramFolder(&m_held);
    reread.SetMarkPathPrefix("p");
    // Loading image 0 through the fresh store reads the file the downloader saved under the same
    // prefix.
    ASSERT_NE(reread.__GetImage(0), nullptr);
    ASSERT_TRUE(reread.GetBlockCRCList(0, crcs));
    EXPECT_EQ(crcs[5], block.crc);
}

// Block requests follow the image counter and stop at the first image the store lacks.
TEST_F(GuildMarkClientTest, MarkIndexChoosesTheImagesThatAreRequested) {
    struct SCase {
        const char* name;
        std::vector<std::pair<uint16_t, uint16_t>> index;
        std::vector<int> requestedImages;
    };
    const SCase cases[] = {
        {"count 0 completes at once", {}, {}},
        {"ids 100 and 2,600 load images 0 and 2; image 1 ends it", {{1, 100}, {2, 2600}}, {0}},
        {"ids in images 0 and 1", {{1, 5}, {2, 1300}}, {0, 1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGuildMarkManager marks;
        marks.SetProgramFolder(&m_held);
        // Each case gets its own prefix, its index in the array, so no case finds images saved by
        // an earlier one.
        marks.SetMarkPathPrefix(std::to_string(&c - cases).c_str());
        MarkServerDriver server([&] { m_downloader.Process(); });
        ASSERT_TRUE(m_downloader.ConnectForMarks(ServerAddress(server), kHandle, kRandomKey));
        ASSERT_TRUE(Connect(server));
        ClientPacket packet;
        ASSERT_TRUE(server.Expect(packet));
        // Only the header of the first request after login is checked; the index reply follows it.
        EXPECT_EQ(packet.header, 0x68);
        ASSERT_TRUE(server.Send(MarkServerDriver::MarkIndex(c.index)));
        // Each expected block request names the next image to load, in the listed order; an empty
        // block list sends the downloader on, and after the last it must close without sending
        // another byte.
        for (int image : c.requestedImages) {
            testsupport::BlockRequest request;
            ASSERT_TRUE(server.Expect(packet));
            ASSERT_TRUE(MarkServerDriver::ReadBlockRequest(packet, request));
            EXPECT_EQ(request.imageIndex, image);
            // Block count 0: nothing saved, on to the next request.
            ASSERT_TRUE(server.Send(MarkServerDriver::MarkBlocks(request.imageIndex, {})));
        }
        EXPECT_TRUE(ClosesSilently(server));
        EXPECT_EQ(m_downloader.GetState(), CGuildMarkDownloader::STATE_OFFLINE);
    }
    // The log is checked once after all cases; the message is expected from the case whose index
    // needs image 1.
    EXPECT_NE(m_errors.Text().find("invalid idx 1"), std::string::npos);
}

TEST_F(GuildMarkClientTest, SymbolsAreRequestedWithTheLocalFileAndWritten) {
    // A local 007.jpg of "abc" makes the request for guild 7 carry that file's CRC and size of 3;
    // guild 8 has no file, so its request carries 0 and 0.
    ASSERT_TRUE(m_folder.Write("mark/10/007.jpg", "abc"));
    MarkServerBook book;
    // Symbol 9 is never asked for, because the list given to ConnectForSymbols holds only 7 and 8.
    book.symbols[7] = {'x', 'y', 'z'};
    book.symbols[8] = {};  // a symbol of size 7: an empty file
    book.symbols[9] = {'a', 'b', 'c'};

    MarkServerDriver server([&] { m_downloader.Process(); });
    ASSERT_TRUE(m_downloader.ConnectForSymbols(ServerAddress(server), kHandle, kRandomKey, {7, 8}));
    ASSERT_TRUE(Connect(server));
    ClientPacket packet;
    testsupport::SymbolRequest request;
    ASSERT_TRUE(server.Expect(packet));
    ASSERT_TRUE(MarkServerDriver::ReadSymbolRequest(packet, request));
    EXPECT_EQ(request.guildID, 7u);
    EXPECT_EQ(request.crc, GetCRC32("abc", 3));
    EXPECT_EQ(request.size, 3u);
    ASSERT_TRUE(server.Expect(packet));
    ASSERT_TRUE(MarkServerDriver::ReadSymbolRequest(packet, request));
    EXPECT_EQ(request.guildID, 8u);
    EXPECT_EQ(request.crc, 0u);
    EXPECT_EQ(request.size, 0u);

    ASSERT_TRUE(server.Send(MarkServerDriver::SymbolData(7, book.symbols[7])));
    ASSERT_TRUE(server.Send(MarkServerDriver::SymbolData(8, book.symbols[8])));
    // The wait is on 008.jpg, sent last; by then the test expects 007.jpg, sent before it on the
    // same connection, to be written as well.
    ASSERT_TRUE(StepUntil([&] { m_downloader.Process(); }, [&] { return m_folder.Exists("mark/10/008.jpg"); }));
    EXPECT_EQ(m_folder.Read("mark/10/007.jpg"), "xyz");
    EXPECT_EQ(m_folder.Read("mark/10/008.jpg"), "");
    // Symbol work has no complete state: the connection waits for the server.
    EXPECT_EQ(m_downloader.GetState(), CGuildMarkDownloader::STATE_LOGIN);
}

TEST_F(GuildMarkClientTest, AnEmptySymbolListLogsInAndAsksNothing) {
    MarkServerDriver server([&] { m_downloader.Process(); });
    ASSERT_TRUE(m_downloader.ConnectForSymbols(ServerAddress(server), kHandle, kRandomKey, {}));
    ASSERT_TRUE(Connect(server));
    // With nothing to ask, no request reaches the server, yet the downloader stays online after
    // the login.
    EXPECT_TRUE(server.ExpectSilence(50));
    EXPECT_TRUE(m_downloader.IsOnline());
}

TEST_F(GuildMarkClientTest, SymbolFilesAreNeverWrittenThroughALink) {
    testsupport::TempFolder elsewhere;
    ASSERT_TRUE(m_held.MakeFolder("mark"));
    // Only "mark" is made through the held folder; "mark/10" is a link to another folder, which
    // the symbol write must not follow.
    std::filesystem::create_directory_symlink(elsewhere.Path(), m_folder / "mark/10");
    // No socket: the downloader is put straight into its connected state and the symbol data is
    // fed to it.
    m_downloader.OnConnectSuccess();
    ASSERT_TRUE(m_downloader.Feed(MarkServerDriver::SymbolData(7, {'x'})));
    m_downloader.Process();
    EXPECT_FALSE(elsewhere.Exists("007.jpg"));
    EXPECT_NE(m_errors.Text().find("cannot write mark/10/007.jpg"), std::string::npos);
}

// One frame over fed bytes: whether the downloader is still logged in and what is left unread.
TEST_F(GuildMarkClientTest, DownloaderRefusesMessagesThatCannotBeFramed) {
    struct SCase {
        const char* name;
        PacketBytes bytes;
        bool online;
        int remaining;
    };
    // One 4-byte index entry. The index head is 7 bytes, so a total of 11 holds one entry and 15
    // holds two; a count of 2 over 11 bytes or 1 over 15 is refused.
    const PacketBytes entry = Concat({{1, 0}, {2, 0}});
    // The block head is 10 bytes: 18 is 10 plus a record of 8 whose stated size of 100 runs past
    // the total, and 12 leaves two bytes after zero blocks. The incomplete index states 11 but
    // only 9 bytes arrived, so all 9 wait.
    const SCase cases[] = {
        {"unknown header", {0x99, 0, 0}, false, 0},
        {"index larger than the receive buffer", MarkServerDriver::MarkIndexStating(655361, 0, {}), false, 7},
        {"index total below its head", MarkServerDriver::MarkIndexStating(6, 0, {}), false, 7},
        {"index count above its entries", MarkServerDriver::MarkIndexStating(11, 2, entry), false, 0},
        {"index count below its entries", MarkServerDriver::MarkIndexStating(15, 1, Concat({entry, entry})), false, 0},
        {"block beyond the total", MarkServerDriver::MarkBlocksStating(18, 0, 1, Concat({{3}, LE32(100), {1, 2, 3}})),
         false, 0},
        {"block count beyond the total", MarkServerDriver::MarkBlocksStating(10, 0, 0x40000000, {}), false, 0},
        {"bytes after the blocks", MarkServerDriver::MarkBlocksStating(12, 0, 0, {1, 2}), false, 0},
        {"symbol below its head", MarkServerDriver::SymbolDataStating(6, 7, {}), false, 7},
        {"an incomplete index waits", MarkServerDriver::MarkIndexStating(11, 1, {1, 0}), true, 9},
        {"a server 0x65 is consumed", {0x65, 0x2C}, true, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestDownloader downloader;
        downloader.OnConnectSuccess();
        ASSERT_TRUE(downloader.Feed(c.bytes));
        downloader.Process();
        EXPECT_EQ(downloader.GetState() == CGuildMarkDownloader::STATE_LOGIN, c.online);
        if (c.online) {
            // What is left unread is only checked for the cases that keep the downloader logged
            // in.
            EXPECT_EQ(downloader.GetRecvBufferSize(), c.remaining);
        }
    }
}

TEST_F(GuildMarkClientTest, BlocksFrom13124BytesOnAreSkipped) {
    struct SCase {
        uint32_t size;
        bool skipped;
    };
    // 13123 bytes is the largest block data accepted; 13124 is refused with "data corrupted".
    for (const SCase& c : {SCase{13123, false}, SCase{13124, true}}) {
        SCOPED_TRACE(c.size);
        testsupport::ErrorStreamCapture errors;
        // Guild 1 gets mark 0 and the images are loaded, so image 0 exists for the block to reach.
        ASSERT_TRUE(m_marks.AddMarkIDByGuildID(1, 0));
        m_marks.LoadMarkImages();
        TestDownloader downloader;
        downloader.SetProgramFolder(&m_held);
        downloader.OnConnectSuccess();
        // All-zero data is not valid compressed data, which is why an accepted block ends in the
        // image's refusal rather than a stored block.
        const PacketBytes data(c.size, 0);
        ASSERT_TRUE(downloader.Feed(MarkServerDriver::MarkBlocks(0, {MarkBlockRecord{4, 0, data}})));
        downloader.Process();
        const std::string log = errors.Text();
        EXPECT_EQ(log.find("RecvMarkBlock: data corrupted") != std::string::npos, c.skipped);
        // An accepted block reaches the image, which refuses what does not decompress.
        EXPECT_EQ(log.find("CopyBlockFromCompressedData") != std::string::npos, !c.skipped);
    }
}

TEST_F(GuildMarkClientTest, MarkUploadSendsThePixelsAsBlueGreenRedAlpha) {
    // 16 x 12 is the mark size accepted; 16 x 13 and 17 x 12 are refused below.
    const std::vector<uint32_t> pixels = Pixels(16, 12);
    ASSERT_TRUE(testsupport::WritePng(m_folder / "mark.png", 16, 12, pixels));
    MarkServerDriver server([&] { m_uploader.Process(); });
    uint32_t error = 99;
    ASSERT_TRUE(m_uploader.ConnectForMarkUpload(ServerAddress(server), kHandle, kRandomKey, 42,
                                                (m_folder / "mark.png").c_str(), error));
    ASSERT_TRUE(Connect(server));
    ClientPacket packet;
    testsupport::Upload upload;
    ASSERT_TRUE(server.Expect(packet));
    ASSERT_TRUE(MarkServerDriver::ReadMarkUpload(packet, upload));
    EXPECT_EQ(upload.guildID, 42u);
    PacketBytes expected;
    for (uint32_t argb : pixels)  // the PNG drops alpha: opaque
        expected.insert(expected.end(), {static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
                                         static_cast<uint8_t>(argb >> 16), 0xFF});
    EXPECT_EQ(upload.bytes, expected);
    // After a mark upload the uploader stays logged in, while a symbol upload below ends offline.
    EXPECT_EQ(m_uploader.GetState(), CGuildMarkUploader::STATE_LOGIN);
}

TEST_F(GuildMarkClientTest, SymbolUploadSendsTheFileAndEnds) {
    const std::vector<uint8_t> file = testsupport::EncodePng(64, 128, Pixels(64, 128), false);
    ASSERT_TRUE(m_folder.Write("symbol.png", Text(file)));
    MarkServerDriver server([&] { m_uploader.Process(); });
    uint32_t error = 99;
    ASSERT_TRUE(m_uploader.ConnectForSymbolUpload(ServerAddress(server), kHandle, kRandomKey, 42,
                                                  (m_folder / "symbol.png").c_str(), error));
    ASSERT_TRUE(Connect(server));
    ClientPacket packet;
    testsupport::Upload upload;
    ASSERT_TRUE(server.Expect(packet));
    ASSERT_TRUE(MarkServerDriver::ReadSymbolUpload(packet, upload));
    EXPECT_EQ(upload.guildID, 42u);
    // The symbol goes to the server byte for byte as the file holds it, not as decoded pixels.
    EXPECT_EQ(upload.bytes, file);
    EXPECT_EQ(m_uploader.GetState(), CGuildMarkUploader::STATE_OFFLINE);
}

// A start whose file cannot be used reports why and leaves no connection behind.
TEST_F(GuildMarkClientTest, UploadFilesThatCannotBeUsed) {
    struct SCase {
        const char* name;
        bool isSymbol;
        uint32_t width, height;  // 0: not an image
        uint32_t error;
    };
    const SCase cases[] = {
        {"mark of 16 x 13", false, 16, 13, CGuildMarkUploader::ERROR_HEIGHT},
        {"mark of 17 x 12", false, 17, 12, CGuildMarkUploader::ERROR_WIDTH},
        {"unreadable mark", false, 0, 0, CGuildMarkUploader::ERROR_LOAD},
        {"symbol of 64 x 127", true, 64, 127, CGuildMarkUploader::ERROR_HEIGHT},
        {"unreadable symbol", true, 0, 0, CGuildMarkUploader::ERROR_LOAD},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content =
            c.width ? Text(testsupport::EncodePng(c.width, c.height, Pixels(c.width, c.height), false)) : "no image";
        ASSERT_TRUE(m_folder.Write("upload.png", content));
        MarkServerDriver server([&] { m_uploader.Process(); });
        // The error starts at 0, so each case proves the start set its own error code.
        uint32_t error = 0;
        const std::string path = m_folder / "upload.png";
        const bool started =
            c.isSymbol ? m_uploader.ConnectForSymbolUpload(ServerAddress(server), 1, 2, 3, path.c_str(), error)
                       : m_uploader.ConnectForMarkUpload(ServerAddress(server), 1, 2, 3, path.c_str(), error);
        EXPECT_FALSE(started);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(m_uploader.GetState(), CGuildMarkUploader::STATE_OFFLINE);
        // The server sees the connection that was started close without a byte.
        ASSERT_TRUE(server.Accept());
        PacketBytes received;
        EXPECT_TRUE(StepUntil([&] { m_uploader.Process(); }, [&] { return !server.Peer().ReadAvailable(received); }));
        EXPECT_TRUE(received.empty());
    }
    uint32_t error = 0;
    // TCP to the broadcast address cannot even be started.
    CNetworkAddress nowhere;
    ASSERT_TRUE(nowhere.Set("255.255.255.255", 1));
    EXPECT_FALSE(m_uploader.ConnectForMarkUpload(nowhere, 1, 2, 3, (m_folder / "upload.png").c_str(), error));
    EXPECT_EQ(error, CGuildMarkUploader::ERROR_CONNECT);
}

TEST_F(GuildMarkClientTest, UploaderEndsOnAHeaderOutsideItsChain) {
    struct SCase {
        const char* name;
        PacketBytes bytes;
        bool online;
    };
    const SCase cases[] = {
        {"unknown header", {0x99}, false},
        {"ping, then an unknown header", {0x2C, 0x99}, false},
        {"a phase other than 2", {0xFD, 1}, true},
        {"an incomplete handshake waits", {0xFF, 1, 2}, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestUploader uploader;
        uploader.OnConnectSuccess();
        ASSERT_TRUE(uploader.Feed(c.bytes));
        uploader.Process();
        EXPECT_EQ(uploader.GetState() == CGuildMarkUploader::STATE_LOGIN, c.online);
    }
}

}  // namespace

namespace {

// The game connection starts the mark download at most once every three minutes, and the symbol
// download whenever asked, both to the mark server it holds.
TEST_F(GuildMarkClientTest, GameConnectionPacesTheMarkDownload) {
    protocoltest::TestNetworkStream stream;
    MarkServerDriver server([&] { m_downloader.Process(); });
    ASSERT_TRUE(stream.SetMarkServer(testsupport::FakePeer::kHost, server.Peer().GetPort()));
    // The pace is called through the class, so it outlives a single stream; it is reset here and
    // again at the end so no other test starts or ends within three minutes of this one.
    CPythonNetworkStream::__ResetDownloadMarkPace();

    stream.__DownloadMark();
    // The stream's request is seen on m_downloader, which the test steps and checks directly.
    EXPECT_EQ(m_downloader.GetWork(), CGuildMarkDownloader::WORK_MARK);
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(StepUntil([&] { m_downloader.Process(); }, [&] { return m_downloader.IsOnline(); }));
    // Within the pace nothing new starts: the connection stays.
    stream.__DownloadMark();
    PacketBytes received;
    // ReadAvailable returning true means the mark connection is still open after the second
    // request inside the pace.
    server.StepClient(20);
    EXPECT_TRUE(server.Peer().ReadAvailable(received));
    EXPECT_TRUE(m_downloader.IsOnline());

    stream.__DownloadSymbol({5});
    EXPECT_EQ(m_downloader.GetWork(), CGuildMarkDownloader::WORK_SYMBOL);
    // Symbol work is not paced: asking for guild 5 replaces the mark work, and the server sees the
    // mark connection close.
    EXPECT_TRUE(StepUntil([&] { m_downloader.Process(); }, [&] { return !server.Peer().ReadAvailable(received); }));
    CPythonNetworkStream::__ResetDownloadMarkPace();
}

}  // namespace
