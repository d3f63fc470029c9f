#include "client/protocol/AccountConnector.h"

#include "client/protocol/ClientKey.h"
#include "client/protocol/Handshake.h"
#include "client/protocol/ProtocolHeaders.h"
#include "client/protocol/PythonNetworkStream.h"
#include "client/protocol/SecureWipe.h"
#include "engine/base/Log.h"
#include "engine/base/VaskPackManager.h"
#include "engine/script/PythonCall.h"

namespace {

constexpr size_t kLoginIDWidth = 31;
constexpr size_t kPasswordWidth = 17;
constexpr size_t kStatusWidth = 9;
constexpr size_t kPackNameWidth = 256;
constexpr size_t kPackKeySize = 32;
constexpr size_t kChinaMatrixAnswerWidth = 9;
constexpr size_t kTalikoMatrixAnswerWidth = 5;
constexpr size_t kPasspodAnswerWidth = 9;

}  // namespace

ScriptValue BuildMatrixCardArgs(uint32_t first, uint32_t second) {
    const auto byte = [](uint32_t value, int shift) { return static_cast<int>((value >> shift) & 0xFF); };
    return BuildArgs({byte(first, 24), byte(first, 16), byte(first, 8), byte(first, 0), byte(second, 24),
                      byte(second, 16), byte(second, 8), byte(second, 0)});
}

// Header, size, variable, handler, whether a false result only ends the frame.
const CAccountConnector::SStep CAccountConnector::kHandshakeChain[] = {
    {HEADER_GC_PHASE, 2, false, &CAccountConnector::RecvPhase, false},
    {HEADER_GC_HANDSHAKE, kHandshakePacketSize, false, &CAccountConnector::RecvHandshake, false},
    {HEADER_GC_PING, 1, false, &CAccountConnector::RecvPing, false},
    {HEADER_GC_HYBRIDCRYPT_KEYS, kHybridCryptHeadSize, true, &CAccountConnector::RecvHybridCryptKeys, false},
    {HEADER_GC_HYBRIDCRYPT_SDB, kHybridCryptHeadSize, true, &CAccountConnector::RecvHybridCryptSDB, false},
    {HEADER_GC_KEY_AGREEMENT, kKeyAgreementPacketSize, false, &CAccountConnector::RecvKeyAgreement, false},
    {HEADER_GC_KEY_AGREEMENT_COMPLETED, 4, false, &CAccountConnector::RecvKeyAgreementCompleted, false},
};

const CAccountConnector::SStep CAccountConnector::kAuthChain[] = {
    {0x00, 1, false, &CAccountConnector::RecvEmpty, true},
    {HEADER_GC_PHASE, 2, false, &CAccountConnector::RecvPhase, false},
    {HEADER_GC_PING, 1, false, &CAccountConnector::RecvPing, false},
    {HEADER_GC_AUTH_SUCCESS, 6, false, &CAccountConnector::RecvAuthSuccess, true},
    {HEADER_GC_LOGIN_FAILURE, 10, false, &CAccountConnector::RecvLoginFailure, true},
    {HEADER_GC_MATRIX_CARD, 9, false, &CAccountConnector::RecvMatrixCard, true},
    {HEADER_GC_MATRIX_QUIZ, 10, false, &CAccountConnector::RecvMatrixQuiz, true},
    {HEADER_GC_PASSPOD_REQUEST, 1, false, &CAccountConnector::RecvPasspodRequest, true},
    {HEADER_GC_HANDSHAKE, kHandshakePacketSize, false, &CAccountConnector::RecvHandshake, false},
    {HEADER_GC_PACK_REGISTRATION, 1 + kPackNameWidth + kPackKeySize, false, &CAccountConnector::RecvPackRegistration,
     false},
    {HEADER_GC_KEY_AGREEMENT, kKeyAgreementPacketSize, false, &CAccountConnector::RecvKeyAgreement, false},
    {HEADER_GC_KEY_AGREEMENT_COMPLETED, 4, false, &CAccountConnector::RecvKeyAgreementCompleted, false},
    {HEADER_GC_HYBRIDCRYPT_KEYS, kHybridCryptHeadSize, true, &CAccountConnector::RecvHybridCryptKeys, false},
    {HEADER_GC_HYBRIDCRYPT_SDB, kHybridCryptHeadSize, true, &CAccountConnector::RecvHybridCryptSDB, false},
};

CAccountConnector::CAccountConnector() {
    SetRecvBufferSize(kRecvBufferSize);
    SetSendBufferSize(kSendBufferSize);
}

CAccountConnector::~CAccountConnector() {
    Disconnect();
    SecureWipe(m_password);
}

bool CAccountConnector::Connect(const char* gameHost, int gamePort, const char* authHost, int authPort) {
    m_gameHost = gameHost ? gameHost : "";
    m_gamePort = static_cast<uint32_t>(gamePort);
    SetState(STATE_NONE);
    DrawClientKey();
    return ConnectToHost(authHost, authPort);
}

void CAccountConnector::Disconnect() {
    CNetworkStream::Disconnect();
    SetState(STATE_NONE);
}

void CAccountConnector::SetLoginInfo(const char* id, const char* password) {
    m_loginID = id ? id : "";
    SecureWipe(m_password);
    m_password = password ? password : "";
}

void CAccountConnector::ClearLoginInfo() { SecureWipe(m_password); }

void CAccountConnector::SetState(uint32_t state) {
    m_state = state;
    if (state == STATE_NONE) m_isMatrixCardAnswered = false;
}

void CAccountConnector::RunHandlerMethod(const char* method, ScriptValue args) {
    RunObjectMethod(m_handler.Get(), method, args);
}

// --- Connection hooks ---

void CAccountConnector::OnConnectSuccess() { SetState(STATE_HANDSHAKE); }

void CAccountConnector::OnConnectFailure() {
    RunHandlerMethod("OnConnectFailure", BuildEmptyArgs());
    SetState(STATE_NONE);
}

void CAccountConnector::OnRemoteDisconnect() {
    // After the China matrix-card answer the server closes on a wrong answer: the scripts end.
    if (m_isMatrixCardAnswered && m_handler.Get()) RunHandlerMethod("OnExit", BuildEmptyArgs());
    SetState(STATE_NONE);
}

void CAccountConnector::OnDisconnect() { SetState(STATE_NONE); }

// --- The chains ---

void CAccountConnector::Process() {
    CNetworkStream::Process();
    bool passed = true;
    switch (m_state) {
        case STATE_HANDSHAKE:
            passed = RunChain(kHandshakeChain, std::size(kHandshakeChain));
            break;
        case STATE_AUTH:
            passed = RunChain(kAuthChain, std::size(kAuthChain));
            break;
        default:
            break;
    }
    // A failed chain closes; what is left unread is dropped with the connection.
    if (!passed) {
        Disconnect();
        ClearRecvBuffer();
    }
}

bool CAccountConnector::RunChain(const SStep* steps, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        switch (AnalyzePacket(steps[i])) {
            case EStepResult::Failed:
                return false;
            case EStepResult::EndFrame:
                return true;
            default:
                break;
        }
    }
    return true;
}

CAccountConnector::EStepResult CAccountConnector::AnalyzePacket(const SStep& step) {
    uint8_t head[3];
    if (!Peek(1, head) || head[0] != step.header) return EStepResult::Passed;
    size_t size = step.size;
    if (step.isVariable) {
        if (!Peek(sizeof head, head)) return EStepResult::Passed;
        size = LoadLE16(head + 1);
        // A size below its own head, or one the receive buffer can never hold, would stall or
        // misframe the connection for good.
        if (size < step.size || size > GetRecvBufferCapacity()) {
            TraceError("CAccountConnector::AnalyzePacket: refused frame [header %d size %zu]", head[0], size);
            return EStepResult::Failed;
        }
    }
    if (!HasRecvBytes(size)) return EStepResult::Passed;
    m_packet.resize(size);
    Recv(size, m_packet.data());
    CPacketReader packet(m_packet.data(), m_packet.size());
    if ((this->*step.handler)(packet)) return EStepResult::Handled;
    return step.failureEndsFrame ? EStepResult::EndFrame : EStepResult::Failed;
}

// --- Handshake and key agreement ---

bool CAccountConnector::RecvPhase(CPacketReader& packet) {
    uint8_t phase = 0;
    if (!packet.Skip(1) || !packet.ReadU8(phase)) return false;
    if (phase == PHASE_HANDSHAKE) {
        SetState(STATE_HANDSHAKE);
        return true;
    }
    if (phase == PHASE_AUTH) return SendAuthLogin();
    return true;
}

bool CAccountConnector::SendAuthLogin() {
    // A password leaves only enciphered: on a plain session the login is refused and the
    // connection closed.
    if (!IsCipherActive()) {
        TraceError("CAccountConnector::SendAuthLogin: the session is not enciphered, login refused");
        ClearLoginInfo();
        return false;
    }
    CPacketWriter packet(HEADER_CG_AUTH_LOGIN);
    packet.Reserve(1 + kLoginIDWidth + kPasswordWidth + sizeof(ClientKey));
    packet.Text(m_loginID, kLoginIDWidth).Text(m_password, kPasswordWidth);
    for (uint32_t word : GetClientKey()) packet.U32(word);
    ClearLoginInfo();
    if (CPythonNetworkStream* stream = CPythonNetworkStream::InstancePtr()) stream->ClearLoginInfo();
    const bool queued = SendPacket(*this, packet, ESequence::With);
    packet.Wipe();
    if (!queued) {
        Tracen(" CAccountConnector::__AuthState_RecvPhase - SendLogin3 Error");
        return false;
    }
    SetState(STATE_AUTH);
    return true;
}

bool CAccountConnector::RecvHandshake(CPacketReader& packet) {
    SHandshakePacket handshake;
    if (!ReadHandshakePacket(packet, handshake)) return false;
    if (!AnswerHandshake(*this, handshake)) {
        Tracen(" CAccountConnector::__AuthState_RecvHandshake - SendHandshake Error");
        return false;
    }
    return true;
}

bool CAccountConnector::RecvPing(CPacketReader& packet) {
    (void)packet;
    return SendPacket(*this, CPacketWriter(HEADER_CG_PONG), IsCipherActive() ? ESequence::With : ESequence::Without);
}

bool CAccountConnector::RecvKeyAgreement(CPacketReader& packet) {
    if (AnswerKeyAgreement(*this, packet, "CAccountConnector::__AuthState_RecvKeyAgreement")) return true;
    if (IsOnline()) Tracen(" CAccountConnector::__AuthState_RecvKeyAgreement - SendKeyAgreement Error");
    return false;
}

bool CAccountConnector::RecvKeyAgreementCompleted(CPacketReader& packet) {
    return RecvKeyAgreementCompletedPacket(*this, packet);
}

bool CAccountConnector::RecvHybridCryptKeys(CPacketReader& packet) { return ::RecvHybridCryptKeys(packet); }

bool CAccountConnector::RecvHybridCryptSDB(CPacketReader& packet) { return RecvHybridCryptSupplementaryData(packet); }

// --- Authentication ---

bool CAccountConnector::RecvEmpty(CPacketReader& packet) {
    (void)packet;
    return true;
}

bool CAccountConnector::RecvAuthSuccess(CPacketReader& packet) {
    uint32_t loginKey = 0;
    uint8_t result = 0;
    if (!packet.Skip(1) || !packet.ReadU32(loginKey) || !packet.ReadU8(result)) return false;
    if (result != 0) {
        uint32_t seed = loginKey;
        for (uint32_t word : GetClientKey()) seed ^= word;
        if (CVaskPackManager* packs = CVaskPackManager::InstancePtr()) packs->DecryptPackKeys(seed);
        if (CPythonNetworkStream* stream = CPythonNetworkStream::InstancePtr()) {
            stream->SetLoginKey(loginKey);
            stream->ConnectToHost(m_gameHost.c_str(), static_cast<int>(m_gamePort));
        }
    } else {
        RunHandlerMethod("OnLoginFailure", BuildStringArgs("BESAMEKEY"));
    }
    Disconnect();
    return true;
}

bool CAccountConnector::RecvLoginFailure(CPacketReader& packet) {
    std::string status;
    if (!packet.Skip(1) || !packet.ReadText(kStatusWidth, status)) return false;
    RunHandlerMethod("OnLoginFailure", BuildStringArgs(status.c_str()));
    return true;
}

bool CAccountConnector::RecvMatrixCard(CPacketReader& packet) {
    uint32_t first = 0, second = 0;
    if (!packet.Skip(1) || !packet.ReadU32(first) || !packet.ReadU32(second)) return false;
    RunHandlerMethod("OnMatrixCard", BuildMatrixCardArgs(first, second));
    return true;
}

bool CAccountConnector::RecvMatrixQuiz(CPacketReader& packet) {
    std::string quiz;
    if (!packet.Skip(1) || !packet.ReadText(kStatusWidth, quiz)) return false;
    RunHandlerMethod("BINARY_OnTalikoMatrixQuiz", BuildStringArgs(quiz.c_str()));
    return true;
}

bool CAccountConnector::RecvPasspodRequest(CPacketReader& packet) {
    (void)packet;
    RunHandlerMethod("BINARY_OnNEWMORVATPasspodRequest", BuildEmptyArgs());
    return true;
}

bool CAccountConnector::RecvPackRegistration(CPacketReader& packet) {
    std::string name;
    uint8_t key[kPackKeySize];
    if (!packet.Skip(1) || !packet.ReadText(kPackNameWidth, name) || !packet.ReadBytes(key, sizeof key)) return false;
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    if (packs && !packs->RegisterPack(name, "*", key))
        TraceError("CAccountConnector::RecvPackRegistration: the pack stays closed [%s]", name.c_str());
    return true;
}

// --- Second-factor answers ---

bool CAccountConnector::SendChinaMatrixCardPacket(const char* answer) {
    CPacketWriter packet(HEADER_CG_CHINA_MATRIX_CARD);
    packet.Text(answer ? answer : "", kChinaMatrixAnswerWidth);
    if (!SendPacket(*this, packet, ESequence::With)) {
        Tracen("SendLogin Error");
        return false;
    }
    m_isMatrixCardAnswered = true;
    return true;
}

bool CAccountConnector::SendTalikoMatrixCardPacket(const char* answer) {
    CPacketWriter packet(HEADER_CG_TALIKO_MATRIX_ANSWER);
    packet.Text(answer ? answer : "", kTalikoMatrixAnswerWidth);
    if (!SendPacket(*this, packet, ESequence::With)) {
        TraceError("SendTalikoMatrixCardPacketError");
        return false;
    }
    return true;
}

bool CAccountConnector::SendNEWMORVATPasspodAnswerPacket(const char* answer) {
    CPacketWriter packet(HEADER_CG_PASSPOD_ANSWER);
    packet.Text(answer ? answer : "", kPasspodAnswerWidth);
    if (!SendPacket(*this, packet, ESequence::With)) {
        TraceError("SendNEWMORVATPasspodAnswerPacket");
        return false;
    }
    return true;
}
