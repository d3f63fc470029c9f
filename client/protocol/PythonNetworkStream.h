#pragma once
// The client's one connection to the game server. Over the engine's stream (socket, buffers,
// session cipher, sequence byte) it adds the phase machine that the server drives with its
// phase packet, the frame check of every received packet against the server's header table,
// the handshake, time sync and key agreement, the ping answer, server commands, the connection
// set-up (normal and direct enter) and the script objects that follow the connection.
//
// A dispatcher takes at most one packet per frame outside the game phase. Every packet it takes
// is copied out of the receive buffer and consumed before its handler runs; a frame the check
// refuses (a variable size below 3 or beyond the receive buffer) closes the connection as a
// remote close would. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/base/GameSenders.h"
#include "client/character/NetworkActorManager.h"
#include "client/protocol/PacketView.h"
#include "engine/base/NetworkStream.h"
#include "engine/base/ReferenceObject.h"
#include "engine/base/Singleton.h"
#include "engine/script/ScriptObject.h"

class CPythonNetworkStream : public CNetworkStream, public CSingleton<CPythonNetworkStream>, public IGameSenders {
public:
    enum EPhaseWindow {
        PHASE_WINDOW_LOGO,
        PHASE_WINDOW_LOGIN,
        PHASE_WINDOW_SELECT,
        PHASE_WINDOW_CREATE,
        PHASE_WINDOW_LOAD,
        PHASE_WINDOW_GAME,
        PHASE_WINDOW_EMPIRE,
        PHASE_WINDOW_NUM,
    };
    static constexpr int kAccountSlotCount = 5;

    // What the server's character list tells of one slot; the direct enter reads its address.
    struct SAccountSlot {
        uint32_t id = 0;
        std::string name;
        uint32_t address = 0;  // IPv4, the first octet in the lowest byte
        uint16_t port = 0;
        uint32_t guildID = 0;
        std::string guildName;
    };

    using CSingleton<CPythonNetworkStream>::Instance;
    using CSingleton<CPythonNetworkStream>::InstancePtr;

    CPythonNetworkStream();
    ~CPythonNetworkStream() override;

    // One frame's packets: the StartGame request, then the current phase's dispatcher. False
    // only when the frame check refused a frame: the base then closes as on a remote close.
    bool OnProcess() override;

    // Phase entries (the server's phase packet, the scripts' disconnect and construction).
    void SetOffLinePhase();
    void SetHandShakePhase();
    void SetLoginPhase();
    void SetSelectPhase();
    void SetLoadingPhase();
    void SetGamePhase();
    const std::string& GetPhaseName() const { return m_phaseName; }
    uint32_t GetPhaseStartTime() const { return m_phaseStartTime; }

    // The frame check: true with the header when a whole packet is buffered; leading zero
    // bytes are dropped. An unknown header ends the client (quit message); a refused frame
    // asks OnProcess to close the connection.
    bool CheckPacket(uint8_t& header);

    // Connecting: to a host, or straight to an account slot's server (slots 0 to 4).
    bool ConnectGameServer(const char* host, int port) { return ConnectToHost(host, port); }
    void DirectEnter(int slot);

    // The script objects that follow the connection; borrowed, silent once the scripts drop
    // them. Phase window indexes outside 0 to 6 are ignored.
    void SetHandler(ScriptHandler handler) { m_handler.Set(handler); }
    void SetPhaseWindow(int index, ScriptHandler window);
    // Clears the slot only when it holds that very window.
    void ClearPhaseWindow(int index, ScriptHandler window);
    void SetServerCommandParserWindow(ScriptHandler window) { m_serverCommandParserWindow.Set(window); }

    void StartGame() { m_startGame = true; }
    uint32_t GetMainActorVID() const { return m_mainActorVID; }
    uint32_t GetMainActorRace() const { return m_mainActorRace; }
    uint32_t GetMainActorEmpire() const { return m_mainActorEmpire; }
    uint32_t GetMainActorSkillGroup() const { return m_mainActorSkillGroup; }
    uint32_t GetEmpireID() const { return m_empireID; }
    uint32_t GetGuildID() const { return m_guildID; }
    bool IsComboFlag() const { return m_isComboFlag; }
    // No packet or command writes the guild-war betting values: both names answer 0.
    uint32_t GetBettingGuildWarValue(const char* name) const;

    // CPythonNetworkStream::ExitApplication, ExitGame, LogOutGame: the chat commands "/quit",
    // "/phase_select" and "/logout" (CPythonNetworkStream::SendChatPacket, type 0) go here.
    // CPythonNetworkStream::__DownloadSymbol: the guild symbol download (CGuildMarkDownloader)
    // goes here. CPythonNetworkStream::FilterInsult: the chat insult filter (CInsultChecker)
    // goes here.

    // A command line from the server: first offered to the scripts, then carried out here.
    void ServerCommand(const char* command);
    void OpenQuestWindow(int a, int b);
    void HideAllQuestWindow();

protected:
    // Handlers: each reads its packet from the copy it is given and answers whether it could.
    bool RecvPhasePacket(CPacketReader& packet);
    bool RecvPingPacket(CPacketReader& packet);
    bool RecvHandshakeEchoPacket(CPacketReader& packet);
    bool RecvHandshakePacket(CPacketReader& packet);
    bool RecvHandshakeOKPacket(CPacketReader& packet);
    bool RecvKeyAgreementPacket(CPacketReader& packet);
    bool RecvKeyAgreementCompletedPacket(CPacketReader& packet);
    bool RecvHybridCryptKeyPacket(CPacketReader& packet);
    bool RecvHybridCryptSDBPacket(CPacketReader& packet);
    // A packet its handler refused, and one the phase has no case for: logged; the packet is
    // gone already, reading goes on with the next one.
    bool RecvErrorPacket(uint8_t header);
    bool RecvUnprocessedPacket(uint8_t header);

    void OnConnectFailure() override;
    void OnRemoteDisconnect() override;

    // The account slots, as the character list fills them, and the account's empire (0: none
    // chosen yet).
    std::array<SAccountSlot, kAccountSlotCount> m_accountSlots;
    uint32_t m_empireID = 0;

private:
    using PhaseProcess = bool (CPythonNetworkStream::*)();
    using PhaseLeave = void (CPythonNetworkStream::*)();

    bool OffLinePhase();
    bool HandShakePhase();
    // Copies the packet CheckPacket framed into the scratch buffer and consumes it.
    CPacketReader TakePacket();
    void EnterPhase(const char* name, const char* banner, PhaseProcess process, PhaseLeave leave = nullptr);
    void RunHandlerMethod(const char* method);
    void RunPhaseWindowMethod(int index, const char* method, ScriptValue args);
    void RunGameWindowMethod(const char* method, ScriptValue args) {
        RunPhaseWindowMethod(PHASE_WINDOW_GAME, method, args);
    }
    void RefuseFrame();

    // Server commands, by their families.
    void RunCubeCommand(const char* command, const std::vector<std::string>& tokens);
    void RunCardsCommand(const char* command, const std::vector<std::string>& tokens);
    void RunStoneDetect(const char* command, const std::vector<std::string>& tokens);
    // False when the name is no emotion.
    bool RunEmotionCommand(const char* command, const std::vector<std::string>& tokens);
    // The character of the VID on screen, null when there is none.
    static CInstanceBase* FindInstance(uint32_t vid);

    // The server's records of the characters; the stream makes and owns it.
    CReferencePointer<CNetworkActorManager> m_networkActorManager;

    std::string m_phaseName;
    uint32_t m_phaseStartTime = 0;
    PhaseProcess m_phaseProcess = nullptr;
    PhaseLeave m_phaseLeave = nullptr;

    // The framed packet: its size, and the reused copy handlers read.
    size_t m_frameSize = 0;
    std::vector<uint8_t> m_packet;
    bool m_isFrameRefused = false;

    uint8_t m_handshakeRecord[13] = {};
    uint32_t m_timeSyncServerTime = 0;
    uint32_t m_timeSyncLocalTime = 0;
    uint32_t m_lastPingTime = 0;

    uint32_t m_mainActorVID = 0;
    uint32_t m_mainActorRace = 0;
    uint32_t m_mainActorEmpire = 0;
    uint32_t m_mainActorSkillGroup = 0;
    bool m_startGame = false;
    uint32_t m_guildID = 0;
    uint32_t m_loginKey = 0;

    CScriptHandlerObject m_handler;
    std::array<CScriptHandlerObject, PHASE_WINDOW_NUM> m_phaseWindows;
    CScriptHandlerObject m_serverCommandParserWindow;

    uint32_t m_selectedSlot = 0;
    bool m_isDirectEnter = false;
    uint32_t m_directEnterSlot = 0;
    bool m_isComboFlag = false;
    uint32_t m_bettingMoney = 0;
    uint32_t m_observerCount = 0;
};
