#pragma once
// The connection to the authentication server. It runs the handshake and key agreement, sends
// the login (only on an enciphered session), answers second-factor requests, takes the keys of
// server-keyed packs and finally the login key: with a good answer the key goes to the game
// stream, which then connects to the game server and logs in by key, and this connection
// closes.
//
// Packets are read by two fixed chains of steps, one per state; each step takes at most one
// packet of its header per frame, in chain order, and a header no step of the state knows stays
// in the buffer (blocking the rest). Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "client/protocol/PacketView.h"
#include "engine/base/NetworkStream.h"
#include "engine/base/Singleton.h"
#include "engine/script/ScriptObject.h"

// The arguments of "OnMatrixCard": the four bytes of the first value from the most significant
// down, then those of the second.
ScriptValue BuildMatrixCardArgs(uint32_t first, uint32_t second);

class CAccountConnector : public CNetworkStream, public CSingleton<CAccountConnector> {
public:
    enum EState : uint32_t { STATE_NONE, STATE_HANDSHAKE, STATE_AUTH };
    static constexpr size_t kRecvBufferSize = 0x20000;
    static constexpr size_t kSendBufferSize = 2048;

    CAccountConnector();
    ~CAccountConnector() override;

    // Remembers the game server for the hand-over, draws the client key and starts connecting
    // to the authentication server.
    bool Connect(const char* gameHost, int gamePort, const char* authHost, int authPort);
    void Disconnect();
    uint32_t GetState() const { return m_state; }

    void SetHandler(ScriptHandler handler) { m_handler.Set(handler); }
    void SetLoginInfo(const char* id, const char* password);
    void ClearLoginInfo();

    // Second-factor answers; each answers whether it was queued.
    bool SendChinaMatrixCardPacket(const char* answer);
    bool SendTalikoMatrixCardPacket(const char* answer);
    bool SendNEWMORVATPasspodAnswerPacket(const char* answer);

    // One frame: the stream's step, then the chain of the state (a failed chain disconnects).
    void Process();

protected:
    void OnConnectSuccess() override;
    void OnConnectFailure() override;
    void OnRemoteDisconnect() override;
    void OnDisconnect() override;
    void SetState(uint32_t state);

private:
    using Handler = bool (CAccountConnector::*)(CPacketReader&);
    struct SStep {
        uint8_t header;
        uint16_t size;  // the whole packet; for a variable one its head, the size is in bytes 1-2
        bool isVariable;
        Handler handler;
        bool failureEndsFrame;  // a false result ends this frame's chain without closing
    };
    enum class EStepResult { Passed, Handled, Failed, EndFrame };

    bool RunChain(const SStep* steps, size_t count);
    EStepResult AnalyzePacket(const SStep& step);
    void RunHandlerMethod(const char* method, ScriptValue args);

    bool RecvEmpty(CPacketReader& packet);
    bool RecvPhase(CPacketReader& packet);
    bool RecvHandshake(CPacketReader& packet);
    bool RecvPing(CPacketReader& packet);
    bool RecvHybridCryptKeys(CPacketReader& packet);
    bool RecvHybridCryptSDB(CPacketReader& packet);
    bool RecvKeyAgreement(CPacketReader& packet);
    bool RecvKeyAgreementCompleted(CPacketReader& packet);
    bool RecvAuthSuccess(CPacketReader& packet);
    bool RecvLoginFailure(CPacketReader& packet);
    bool RecvMatrixCard(CPacketReader& packet);
    bool RecvMatrixQuiz(CPacketReader& packet);
    bool RecvPasspodRequest(CPacketReader& packet);
    bool RecvPackRegistration(CPacketReader& packet);
    // The authentication login 0xED; it carries the password, so only on an enciphered session.
    bool SendAuthLogin();

    static const SStep kHandshakeChain[];
    static const SStep kAuthChain[];

    uint32_t m_state = STATE_NONE;
    std::string m_loginID;
    std::string m_password;
    std::string m_gameHost;
    uint32_t m_gamePort = 0;
    bool m_isMatrixCardAnswered = false;
    CScriptHandlerObject m_handler;
    std::vector<uint8_t> m_packet;
};
