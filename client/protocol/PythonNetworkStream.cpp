/*
 * Runs the client connection's phase machine and checks the framing of received packets. Each
 * frame, OnProcess calls the current phase's member-function pointer, which EnterPhase installs. A
 * dispatcher must call CheckPacket and have it succeed before calling TakePacket, because
 * TakePacket copies out exactly the size CheckPacket stored in m_frameSize. The phase packet moves
 * the machine between phases, and the Select phase also starts a paced guild-mark download. The
 * rest of the file covers guild mark and symbol uploads through the uploader singleton, the pong
 * answer to a ping, and script callbacks for connection events.
 */
#include "client/protocol/PythonNetworkStream.h"

#include <strings.h>

#include "client/character/AbstractGuildMarks.h"
#include "client/player/PythonPlayer.h"
#include "client/protocol/GuildMarkDownloader.h"
#include "client/protocol/GuildMarkUploader.h"
#include "client/protocol/MainPacketHeaderMap.h"
#include "client/protocol/ProtocolHeaders.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectManager.h"
#include "engine/script/PythonCall.h"
#include "platform/window/Window.h"
#include "world/actor/FlyingManager.h"

namespace {

// The last accepted header and the one before it, for the log lines of the frame check.
uint8_t g_lastHeader = 0;
uint8_t g_previousHeader = 0;

}  // namespace

// m_phaseName is already "OffLine" when SetOffLinePhase runs, so EnterPhase sees the same name and
// runs no leave hook.
CPythonNetworkStream::CPythonNetworkStream() {
    m_networkActorManager.SetPointer(new CNetworkActorManager);
    m_phaseName = "OffLine";
    SetOffLinePhase();
}

CPythonNetworkStream::~CPythonNetworkStream() {
    Tracen("PythonNetworkMainStream Clear");
    m_networkActorManager.Release();
}

// The StartGame request is handled once (its flag is cleared), before the dispatcher runs. The
// actor records are updated every frame, whatever the phase.
bool CPythonNetworkStream::OnProcess() {
    if (m_startGame) {
        m_startGame = false;
        RunHandlerMethod("SetGamePhase");
    }
    m_networkActorManager->Update();
    if (m_phaseProcess) (this->*m_phaseProcess)();
    // The refusal flag is cleared here, so it answers false for one frame only and the next
    // connection starts clean.
    if (m_isFrameRefused) {
        m_isFrameRefused = false;
        return false;
    }
    return true;
}

// --- Phases ---

void CPythonNetworkStream::EnterPhase(const char* name, const char* banner, PhaseProcess process, PhaseLeave leave) {
    // The old phase's leave hook runs only when the name changes, and it runs before the new
    // process and hook replace it. Entering "Select" while already in "Select" just installs the
    // new pointers.
    if (m_phaseName != name && m_phaseLeave) (this->*m_phaseLeave)();
    Tracen("");
    Tracen(banner);
    Tracen("");
    m_phaseName = name;
    m_phaseStartTime = GetAppMilliseconds();
    m_phaseProcess = process;
    m_phaseLeave = leave;
}

void CPythonNetworkStream::SetOffLinePhase() {
    EnterPhase("OffLine", "## Network - OffLine Phase ##", &CPythonNetworkStream::OffLinePhase);
    // The direct-enter state and the betting values are reset each time the stream goes offline.
    m_isDirectEnter = false;
    m_directEnterSlot = 0;
    m_selectedSlot = 0;
    m_bettingMoney = 0;
    m_observerCount = 0;
}

void CPythonNetworkStream::SetHandShakePhase() {
    EnterPhase("HandShake", "## Network - Hand Shake Phase ##", &CPythonNetworkStream::HandShakePhase);
    if (!m_isDirectEnter) RunPhaseWindowMethod(PHASE_WINDOW_LOGIN, "OnHandShake", BuildEmptyArgs());
}

void CPythonNetworkStream::SetSelectPhase() {
    EnterPhase("Select", "## Network - Select Phase ##", &CPythonNetworkStream::SelectPhase);
    // Picks the script's next phase. A direct enter skips straight to loading; a known empire goes
    // to character selection; otherwise the player first chooses an empire.
    if (m_isDirectEnter)
        RunHandlerMethod("SetLoadingPhase");
    else if (m_empireID != 0)
        RunHandlerMethod("SetSelectCharacterPhase");
    else
        RunHandlerMethod("SetSelectEmpirePhase");
}

void CPythonNetworkStream::SetLoadingPhase() {
    EnterPhase("Loading", "## Network - Loading Phase ##", &CPythonNetworkStream::LoadingPhase);
    // Each singleton is cleared only if it exists. The direct-enter flags are dropped here, so a
    // later Select phase on the same session no longer skips to loading.
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) player->Clear();
    if (CFlyingManager* flying = CFlyingManager::InstancePtr()) flying->DeleteAllInstances();
    if (CEffectManager* effects = CEffectManager::InstancePtr()) effects->DeleteAllInstances();
    m_isDirectEnter = false;
    m_directEnterSlot = 0;
}

// Offline, only the phase packet is handled. Any other header, or a phase packet too short to
// read, is logged through RecvErrorPacket. Either way the packet has already been consumed.
bool CPythonNetworkStream::OffLinePhase() {
    uint8_t header = 0;
    if (!CheckPacket(header)) return false;
    CPacketReader packet = TakePacket();
    if (header == HEADER_GC_PHASE && RecvPhasePacket(packet)) return true;
    return RecvErrorPacket(header);
}

// --- Frames ---

bool CPythonNetworkStream::CheckPacket(uint8_t& header) {
    const CMainPacketHeaderMap& headers = CMainPacketHeaderMap::Instance();
    while (GetRecvBufferSize() > 0 && GetRecvBytes()[0] == 0) SkipRecvBytes(1);
    // The buffer was empty or held only zero bytes: nothing is framed yet.
    if (GetRecvBufferSize() == 0) return false;

    const uint8_t* bytes = GetRecvBytes();
    const CMainPacketHeaderMap::SEntry& entry = headers.Find(bytes[0]);
    // An unknown header makes the framing of everything after it impossible to tell. The whole
    // buffer is dropped and the client is asked to quit.
    if (!entry.isKnown) {
        TraceError("Unknown packet header: %d, last: %d %d", bytes[0], g_previousHeader, g_lastHeader);
        ClearRecvBuffer();
        window::PostQuitMessage(0);
        return false;
    }

    size_t size = entry.size;
    // A dynamic packet stores its total size, including its 3-byte head, as little-endian 16 bits
    // after the header. For example, bytes h, 0x10, 0x00 give a size of 16, and the frame waits
    // until 16 bytes are buffered.
    if (entry.isDynamic) {
        if (!HasRecvBytes(3)) return false;
        size = LoadLE16(bytes + 1);
        // A size below its own head, or one the receive buffer can never hold, would stall or
        // misframe the stream for good.
        if (size < 3 || size > GetRecvBufferCapacity()) {
            TraceError("CPythonNetworkStream::CheckPacket: refused frame [header %d size %zu]", bytes[0], size);
            RefuseFrame();
            return false;
        }
        // An incomplete dynamic frame is left in place for a later frame, and the wait is logged
        // each time it is checked.
        if (!HasRecvBytes(size)) {
            TraceFormat(
                "CPythonNetworkStream::CheckPacket - Not enough dynamic packet size: header %d packet size: %d\n",
                bytes[0], static_cast<int>(size));
            return false;
        }
    } else if (!HasRecvBytes(size)) {
        return false;
    }

    // The header history changes only for frames that were accepted, so the log lines show the
    // last two packets that were actually taken.
    g_previousHeader = g_lastHeader;
    g_lastHeader = bytes[0];
    header = bytes[0];
    m_frameSize = size;
    return true;
}

// Resizing reuses m_packet's storage. The returned reader points into m_packet, so it stays valid
// only until the next TakePacket.
CPacketReader CPythonNetworkStream::TakePacket() {
    m_packet.resize(m_frameSize);
    Recv(m_frameSize, m_packet.data());
    return CPacketReader(m_packet.data(), m_packet.size());
}

// All buffered bytes are dropped, not just the bad frame, because the framing after it cannot be
// trusted.
void CPythonNetworkStream::RefuseFrame() {
    ClearRecvBuffer();
    m_isFrameRefused = true;
}

bool CPythonNetworkStream::RecvErrorPacket(uint8_t header) {
    TraceError("Phase %s does not handle this header (header: %d, last: %d, %d)", m_phaseName.c_str(), header,
               g_previousHeader, g_lastHeader);
    return true;
}

// Header 0 is not logged. The answer is always true, so the dispatcher goes on.
bool CPythonNetworkStream::RecvUnprocessedPacket(uint8_t header) {
    // "처리되지 않은 패킷 헤더 %d, state %s\n"
    if (header != 0)
        TraceError("\xC3\xB3\xB8\xAE\xB5\xC7\xC1\xF6 \xBE\xCA\xC0\xBA \xC6\xD0\xC5\xB6 \xC7\xEC\xB4\xF5 %d, state %s\n",
                   header, m_phaseName.c_str());
    return true;
}

// --- Phase packet and ping ---

bool CPythonNetworkStream::RecvPhasePacket(CPacketReader& packet) {
    uint8_t header = 0, phase = 0;
    // The packet copy begins with its header byte, so that byte is read first and then the phase.
    // A short packet answers false.
    if (!packet.ReadU8(header) || !packet.ReadU8(phase)) return false;
    switch (phase) {
        // A close request asks the script handler for the login phase instead of entering it here.
        case PHASE_CLOSE:
            RunHandlerMethod("SetLoginPhase");
            break;
        case PHASE_HANDSHAKE:
            SetHandShakePhase();
            break;
        case PHASE_LOGIN:
            SetLoginPhase();
            break;
        case PHASE_SELECT:
            SetSelectPhase();
            __DownloadMark();
            break;
        case PHASE_LOADING:
            SetLoadingPhase();
            break;
        case PHASE_GAME:
            SetGamePhase();
            break;
        // Other values, PHASE_AUTH among them, change nothing and still answer true.
        default:
            break;
    }
    return true;
}

namespace {

constexpr uint32_t kMarkDownloadPaceMilliseconds = 180000;
// 0 lets the next download start at once.
uint32_t g_nextMarkDownloadTime = 0;

}  // namespace

void CPythonNetworkStream::__DownloadMark() {
    const uint32_t now = GetAppMilliseconds();
    if (now < g_nextMarkDownloadTime) return;
    // The next allowed time is moved forward before the downloader is looked up, so the pace
    // advances even when there is no downloader. For example, a download at 10000 ms blocks any
    // other before 190000 ms.
    g_nextMarkDownloadTime = now + kMarkDownloadPaceMilliseconds;
    if (CGuildMarkDownloader* downloader = CGuildMarkDownloader::InstancePtr())
        downloader->ConnectForMarks(m_markServerAddress, m_markServerHandle, m_markServerKey);
}

void CPythonNetworkStream::__ResetDownloadMarkPace() { g_nextMarkDownloadTime = 0; }

// Symbol downloads are not paced.
void CPythonNetworkStream::__DownloadSymbol(const std::vector<uint32_t>& guildIDs) {
    if (CGuildMarkDownloader* downloader = CGuildMarkDownloader::InstancePtr())
        downloader->ConnectForSymbols(m_markServerAddress, m_markServerHandle, m_markServerKey, guildIDs);
}

namespace {

// ERROR_NONE and any code without a match of its own both map to MARK_UPLOAD_FAILED.
uint32_t MarkUploadResult(uint32_t uploaderError) {
    switch (uploaderError) {
        case CGuildMarkUploader::ERROR_CONNECT:
            return CPythonNetworkStream::MARK_UPLOAD_ERROR_CONNECT;
        case CGuildMarkUploader::ERROR_LOAD:
            return CPythonNetworkStream::MARK_UPLOAD_ERROR_LOAD;
        case CGuildMarkUploader::ERROR_WIDTH:
            return CPythonNetworkStream::MARK_UPLOAD_ERROR_WIDTH;
        case CGuildMarkUploader::ERROR_HEIGHT:
            return CPythonNetworkStream::MARK_UPLOAD_ERROR_HEIGHT;
        default:
            return CPythonNetworkStream::MARK_UPLOAD_FAILED;
    }
}

}  // namespace

uint32_t CPythonNetworkStream::UploadMark(const char* fileName) {
    // Guild 0 is answered before the uploader is looked up.
    if (m_guildID == 0) return MARK_UPLOAD_NEED_RECONNECT;
    CGuildMarkUploader* uploader = CGuildMarkUploader::InstancePtr();
    if (!uploader) {
        TraceError("CPythonNetworkStream::UploadMark: no mark uploader");
        return MARK_UPLOAD_FAILED;
    }
    // The pace is reset before the connect. After a failed connect it stays reset, so the next
    // download, for example at the Select phase, starts at once.
    __ResetDownloadMarkPace();
    uint32_t error = CGuildMarkUploader::ERROR_NONE;
    if (!uploader->ConnectForMarkUpload(m_markServerAddress, m_markServerHandle, m_markServerKey, m_guildID, fileName,
                                        error))
        return MarkUploadResult(error);
    __DownloadMark();
    const IAbstractGuildMarks* marks = IAbstractGuildMarks::InstancePtr();
    // A missing mark registry counts the same as a guild without a mark.
    if (!marks || marks->GetMarkID(m_guildID) == IAbstractGuildMarks::INVALID_MARK_ID)
        return MARK_UPLOAD_CHECK_NEED_RECONNECT;
    return MARK_UPLOAD_OK;
}

// Unlike UploadMark, this neither resets the pace nor starts a download.
uint32_t CPythonNetworkStream::UploadSymbol(const char* fileName) {
    CGuildMarkUploader* uploader = CGuildMarkUploader::InstancePtr();
    if (!uploader) {
        TraceError("CPythonNetworkStream::UploadSymbol: no mark uploader");
        return MARK_UPLOAD_FAILED;
    }
    uint32_t error = CGuildMarkUploader::ERROR_NONE;
    if (!uploader->ConnectForSymbolUpload(m_markServerAddress, m_markServerHandle, m_markServerKey, m_guildID, fileName,
                                          error))
        return MarkUploadResult(error);
    return MARK_UPLOAD_OK;
}

bool CPythonNetworkStream::RecvPingPacket(CPacketReader& packet) {
    TraceFormat("recv ping packet. (securitymode %u)\n", IsCipherActive() ? 1u : 0u);
    // The ping's body is not read; only its arrival time is kept.
    m_lastPingTime = GetAppMilliseconds();
    (void)packet;
    // The pong carries a sequence byte only once the session is enciphered.
    return SendPacket(*this, CPacketWriter(HEADER_CG_PONG), IsCipherActive() ? ESequence::With : ESequence::Without);
}

// --- Connection hooks and script objects ---

void CPythonNetworkStream::OnConnectFailure() {
    // A direct enter has no login window waiting, so the handler is sent back to the login phase
    // instead.
    if (m_isDirectEnter)
        RunHandlerMethod("SetLoginPhase");
    else
        RunPhaseWindowMethod(PHASE_WINDOW_LOGIN, "OnConnectFailure", BuildEmptyArgs());
}

void CPythonNetworkStream::OnRemoteDisconnect() { RunHandlerMethod("SetLoginPhase"); }

// The direct-enter state is set before connecting, so the handshake and select phases that follow
// see it. The server's address and port come from the slot's stored record.
void CPythonNetworkStream::DirectEnter(int slot) {
    if (slot < 0 || slot >= kAccountSlotCount) return;
    m_selectedSlot = static_cast<uint32_t>(slot);
    m_isDirectEnter = true;
    m_directEnterSlot = static_cast<uint32_t>(slot);
    const SAccountSlot& record = m_accountSlots[static_cast<size_t>(slot)];
    ConnectToIP(record.address, record.port);
}

void CPythonNetworkStream::SetPhaseWindow(int index, ScriptHandler window) {
    if (index < 0 || index >= PHASE_WINDOW_NUM) return;
    m_phaseWindows[static_cast<size_t>(index)].Set(window);
}

void CPythonNetworkStream::ClearPhaseWindow(int index, ScriptHandler window) {
    if (index < 0 || index >= PHASE_WINDOW_NUM) return;
    CScriptHandlerObject& slot = m_phaseWindows[static_cast<size_t>(index)];
    if (slot.Get() == window) slot.Reset();
}

void CPythonNetworkStream::RunHandlerMethod(const char* method) {
    RunObjectMethod(m_handler.Get(), method, BuildEmptyArgs());
}

// The index is not checked here; the callers in this file pass PHASE_WINDOW_ constants.
void CPythonNetworkStream::RunPhaseWindowMethod(int index, const char* method, ScriptValue args) {
    RunObjectMethod(m_phaseWindows[static_cast<size_t>(index)].Get(), method, args);
}

uint32_t CPythonNetworkStream::GetBettingGuildWarValue(const char* name) const {
    if (!name) return 0;
    if (strcasecmp(name, "OBSERVER_COUNT") == 0) return m_observerCount;
    if (strcasecmp(name, "BETTING_MONEY") == 0) return m_bettingMoney;
    return 0;
}

// a and b reach the game window as two integer arguments, in that order.
void CPythonNetworkStream::OpenQuestWindow(int a, int b) { RunGameWindowMethod("OpenQuestWindow", BuildIntArgs(a, b)); }

void CPythonNetworkStream::HideAllQuestWindow() { RunGameWindowMethod("HideAllQuestWindow", BuildEmptyArgs()); }
