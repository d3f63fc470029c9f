#pragma once
// The mark server's download client: a short connection of its own that either brings the mark
// images up to date (the mark index, then per image the CRCs of its 80 blocks, answered by the
// blocks that differ) or fetches the symbol files of a list of guilds.
//
// One packet is handled per frame. A message is read only once wholly buffered, then parsed
// inside its stated size: a message the receive buffer could never hold, counts or block sizes
// that disagree with the stated total, or a symbol message shorter than its head end the
// connection. Symbol files are written beneath the held program folder (never through a link),
// named from the guild id alone. Main thread only.
#include <cstdint>
#include <vector>

#include "engine/base/NetworkAddress.h"
#include "engine/base/NetworkStream.h"
#include "engine/base/Singleton.h"

namespace os {
class HeldFolder;
}

class CGuildMarkDownloader : public CNetworkStream, public CSingleton<CGuildMarkDownloader> {
public:
    using CSingleton<CGuildMarkDownloader>::Instance;
    using CSingleton<CGuildMarkDownloader>::InstancePtr;

    enum EState : uint32_t { STATE_OFFLINE, STATE_LOGIN, STATE_COMPLETE };
    enum EWork : uint32_t { WORK_NONE, WORK_MARK, WORK_SYMBOL };
    static constexpr size_t kRecvBufferSize = 655360;
    static constexpr size_t kSendBufferSize = 1024;
    // Blocks this large or larger are skipped unread.
    static constexpr uint32_t kMaxBlockSize = 13124;

    CGuildMarkDownloader();
    ~CGuildMarkDownloader() override;

    bool ConnectForMarks(const CNetworkAddress& address, uint32_t handle, uint32_t randomKey);
    bool ConnectForSymbols(const CNetworkAddress& address, uint32_t handle, uint32_t randomKey,
                           const std::vector<uint32_t>& guildIDs);
    // One frame: the stream's step, then at most one packet; a refused packet closes.
    void Process();

    // The folder symbol files live beneath, in place of the verified installation's (tests);
    // null goes back to the installation's. The folder must outlive its use here.
    void SetProgramFolder(const os::HeldFolder* folder) { m_folder = folder; }

    uint32_t GetState() const { return m_state; }
    uint32_t GetWork() const { return m_work; }

protected:
    void OnConnectSuccess() override { m_state = STATE_LOGIN; }
    void OnConnectFailure() override { __Initialize(); }
    void OnRemoteDisconnect() override { __Initialize(); }
    void OnDisconnect() override { __Initialize(); }

    void __Initialize();
    bool __StateProcess();
    bool __LoginState_Process();

private:
    bool __Connect(const CNetworkAddress& address, uint32_t handle, uint32_t randomKey, EWork work,
                   const std::vector<uint32_t>& guildIDs);
    void __SetCompleteState();

    // Each answers false to end the connection; a message not yet whole is left buffered.
    bool __LoginState_RecvHandshake();
    bool __LoginState_RecvPing();
    bool __LoginState_RecvPhase();
    bool __LoginState_RecvKeyAgreement();
    bool __LoginState_RecvKeyAgreementCompleted();
    bool __LoginState_RecvMarkIndex();
    bool __LoginState_RecvMarkBlock();
    bool __LoginState_RecvSymbolData();

    // Copies out and consumes a whole message whose size is stated at offset 1 (sizeBytes wide)
    // and at least headSize; false when the stated size can never be right. waiting is set
    // (and nothing consumed) while the message is incomplete.
    bool __TakeMessage(size_t headSize, size_t sizeBytes, bool& waiting);
    bool __SendMarkIndexRequest();
    bool __SendBlockRequest();
    bool __SendSymbolRequests();
    const os::HeldFolder* __GetFolder() const;
    void __SaveSymbol(uint32_t guildID, const uint8_t* data, size_t size) const;

    uint32_t m_handle = 0;
    uint32_t m_randomKey = 0;
    uint32_t m_work = WORK_NONE;
    std::vector<uint32_t> m_guildIDs;
    uint32_t m_state = STATE_OFFLINE;
    uint8_t m_imageCounter = 0;

    const os::HeldFolder* m_folder = nullptr;
    std::vector<uint8_t> m_message;
};
