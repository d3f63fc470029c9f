#pragma once
// The mark server's upload client: sends one 16 x 12 guild mark or one guild symbol file over a
// short connection of its own. The upload file is read from its path and decoded by the image
// layer; a mark goes as its pixels, a symbol as the file's own bytes.
//
// Packets are read by a fixed chain (phase, handshake, ping, key agreement, cipher switch), at
// most one of each header per frame; any other header ends the connection, as does a start
// whose file could not be used, so nothing stale is ever sent. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/NetworkAddress.h"
#include "engine/base/NetworkStream.h"
#include "engine/base/Singleton.h"

class CGuildMarkUploader : public CNetworkStream, public CSingleton<CGuildMarkUploader> {
public:
    using CSingleton<CGuildMarkUploader>::Instance;
    using CSingleton<CGuildMarkUploader>::InstancePtr;

    enum EState : uint32_t { STATE_OFFLINE, STATE_LOGIN, STATE_COMPLETE };
    enum EWork : uint32_t { WORK_MARK, WORK_SYMBOL };
    // The errors of the two starts.
    enum EError : uint32_t {
        ERROR_NONE = 0,
        ERROR_CONNECT = 1,  // the connect could not be started
        ERROR_LOAD = 2,     // the file could not be read or decoded
        ERROR_WIDTH = 3,
        ERROR_HEIGHT = 4,
    };
    static constexpr uint32_t kMarkWidth = 16;
    static constexpr uint32_t kMarkHeight = 12;
    static constexpr size_t kMarkSize = kMarkWidth * kMarkHeight * 4;
    static constexpr uint32_t kSymbolWidth = 64;
    static constexpr uint32_t kSymbolHeight = 128;
    static constexpr size_t kBufferSize = 1024;
    static constexpr size_t kSymbolSendBufferSize = 65536;
    // Upload files larger than this are refused unread.
    static constexpr uint64_t kMaxFileSize = 4u << 20;

    CGuildMarkUploader();
    ~CGuildMarkUploader() override;

    // Each starts the connect, then loads the file; false with the error set when either fails
    // (a file that fails after the connect started also closes the connection).
    bool ConnectForMarkUpload(const CNetworkAddress& address, uint32_t handle, uint32_t randomKey, uint32_t guildID,
                              const char* fileName, uint32_t& error);
    bool ConnectForSymbolUpload(const CNetworkAddress& address, uint32_t handle, uint32_t randomKey, uint32_t guildID,
                                const char* fileName, uint32_t& error);
    // One frame: the stream's step, then the chain; a failed chain resets and closes.
    void Process();
    // Back to offline with no upload held; the socket is left as it is.
    void ResetConnection();

    uint32_t GetState() const { return m_state; }

protected:
    void OnConnectSuccess() override { m_state = STATE_LOGIN; }
    void OnConnectFailure() override { ResetConnection(); }
    void OnRemoteDisconnect() override { ResetConnection(); }
    void OnDisconnect() override { ResetConnection(); }

    bool __StateProcess();
    bool __LoginState_Process();

private:
    bool __Connect(const CNetworkAddress& address, uint32_t handle, uint32_t randomKey, uint32_t guildID, EWork work,
                   size_t sendBufferSize, uint32_t& error);
    // The whole file, decoded and checked against the size; the error on failure.
    bool __LoadImageFile(const char* fileName, uint32_t width, uint32_t height, std::vector<uint8_t>& bytes,
                         std::vector<uint32_t>* pixels, uint32_t& error) const;
    bool __LoadMark(const char* fileName, uint32_t& error);
    bool __LoadSymbol(const char* fileName, uint32_t& error);

    bool __LoginState_RecvPhase();
    bool __LoginState_RecvHandshake();
    bool __LoginState_RecvPing();
    bool __LoginState_RecvKeyAgreement();
    bool __LoginState_RecvKeyAgreementCompleted();

    uint32_t m_state = STATE_OFFLINE;
    uint32_t m_work = WORK_MARK;
    uint32_t m_handle = 0;
    uint32_t m_randomKey = 0;
    uint32_t m_guildID = 0;
    uint8_t m_mark[kMarkSize] = {};
    std::vector<uint8_t> m_symbol;
};
