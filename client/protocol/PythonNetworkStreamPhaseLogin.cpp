// The Login phase: the login is queued on entry (by key, or by id and password), then the
// server answers with the account's character list, a failure, or a second-factor request.
#include <array>

#include "client/protocol/AccountConnector.h"
#include "client/protocol/ProtocolHeaders.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"
#include "engine/script/PythonCall.h"

namespace {

// Fixed text widths of the guild name, login failure status and matrix quiz fields.
constexpr size_t kGuildNameWidth = 13;
constexpr size_t kLoginFailureWidth = 9;
constexpr size_t kMatrixQuizWidth = 9;

}  // namespace

// The login packet is sent as soon as the phase is entered. A nonzero login key, set by
// RecvLoginKeyPacket, picks the key login that sends the id alone. Otherwise the id and password
// are sent.
void CPythonNetworkStream::SetLoginPhase() {
    EnterPhase("Login", "## Network - Login Phase ##", &CPythonNetworkStream::LoginPhase);
    if (m_loginKey != 0)
        SendLoginPacketNew(m_loginID.c_str());
    else
        SendLoginPacket(m_loginID.c_str(), m_password.c_str());
    // The login details are cleared right after the send, both here and in the account connector.
    ClearLoginInfo();
    if (CAccountConnector* connector = CAccountConnector::InstancePtr()) connector->ClearLoginInfo();
    // A direct enter skips the login window's start call and keeps the account slots.
    if (m_isDirectEnter) return;
    RunPhaseWindowMethod(PHASE_WINDOW_LOGIN, "OnLoginStart", BuildEmptyArgs());
    ClearAccountSlots();
}

bool CPythonNetworkStream::LoginPhase() {
    uint8_t header = 0;
    // Unlike Select, an unknown header returns through RecvUnprocessedPacket instead of
    // RecvErrorPacket.
    if (!CheckPacket(header)) return false;
    CPacketReader packet = TakePacket();
    bool handled = false;
    switch (header) {
        case HEADER_GC_CHARACTER_LIST4:
        case HEADER_GC_CHARACTER_LIST5:
            handled = RecvLoginSuccessPacket(packet);
            break;
        case HEADER_GC_LOGIN_FAILURE:
            handled = RecvLoginFailurePacket(packet);
            break;
        case HEADER_GC_PING:
            handled = RecvPingPacket(packet);
            break;
        case HEADER_GC_EMPIRE:
            handled = RecvEmpirePacket(packet);
            break;
        case HEADER_GC_MATRIX_CARD:
            handled = RecvMatrixCardPacket(packet);
            break;
        case HEADER_GC_LOGIN_KEY:
            handled = RecvLoginKeyPacket(packet);
            break;
        case HEADER_GC_HYBRIDCRYPT_KEYS:
            return RecvHybridCryptKeyPacket(packet);
        case HEADER_GC_HYBRIDCRYPT_SDB:
            return RecvHybridCryptSDBPacket(packet);
        case HEADER_GC_MATRIX_QUIZ:
            handled = RecvMatrixQuizPacket(packet);
            break;
        case HEADER_GC_PASSPOD_REQUEST:
            handled = RecvPasspodRequestPacket(packet);
            break;
        case HEADER_GC_PASSPOD_FAILURE:
            handled = RecvPasspodFailurePacket(packet);
            break;
        case HEADER_GC_PHASE:
            handled = RecvPhasePacket(packet);
            break;
        default:
            return RecvUnprocessedPacket(header);
    }
    return handled || RecvErrorPacket(header);
}

// Reads one slot record in wire order. The name is copied into slot.name partway through the
// chain, and only once its read has succeeded. Fields after a failed read keep their earlier
// values. Select's create success reuses this reader.
bool CPythonNetworkStream::ReadAccountSlotRecord(CPacketReader& packet, SAccountSlot& slot) {
    char name[25];
    return packet.ReadU32(slot.id) && packet.ReadText(sizeof name, name) && (slot.name = name, true) &&
           packet.ReadU8(slot.race) && packet.ReadU8(slot.level) && packet.ReadU32(slot.playTime) &&
           packet.ReadU8(slot.strength) && packet.ReadU8(slot.vitality) && packet.ReadU8(slot.dexterity) &&
           packet.ReadU8(slot.intelligence) && packet.ReadU16(slot.form) && packet.ReadU8(slot.changeNameFlag) &&
           packet.ReadU16(slot.hair) && packet.ReadU16(slot.sash) &&
           packet.ReadBytes(slot.reserved.data(), slot.reserved.size()) && packet.ReadU32(slot.address) &&
           packet.ReadU16(slot.port) && packet.ReadU8(slot.reservedLast);
}

// The list is laid out column by column: every record first, then every guild id, then every guild
// name, then the mark server handle and key.
bool CPythonNetworkStream::RecvLoginSuccessPacket(CPacketReader& packet) {
    uint8_t header = 0;
    if (!packet.ReadU8(header)) return false;
    // 0x06 lists four slots and leaves the fifth as it was.
    const size_t count = header == HEADER_GC_CHARACTER_LIST4 ? 4 : kAccountSlotCount;
    // Works on a copy, so a short packet leaves m_accountSlots as it was. With the four-slot
    // header, slot 4 keeps its earlier record.
    std::array<SAccountSlot, kAccountSlotCount> slots = m_accountSlots;
    for (size_t i = 0; i < count; ++i)
        if (!ReadAccountSlotRecord(packet, slots[i])) return false;
    for (size_t i = 0; i < count; ++i)
        if (!packet.ReadU32(slots[i].guildID)) return false;
    for (size_t i = 0; i < count; ++i)
        if (!packet.ReadText(kGuildNameWidth, slots[i].guildName)) return false;
    uint32_t handle = 0, key = 0;
    if (!packet.ReadU32(handle) || !packet.ReadU32(key)) return false;
    // Slots, handle and key are committed together, only after every read.
    m_accountSlots = slots;
    m_markServerHandle = handle;
    m_markServerKey = key;
    // The select window is refreshed unless this is a direct enter.
    if (!m_isDirectEnter) RunPhaseWindowMethod(PHASE_WINDOW_SELECT, "Refresh", BuildEmptyArgs());
    return true;
}

bool CPythonNetworkStream::RecvLoginFailurePacket(CPacketReader& packet) {
    std::string status;
    if (!packet.Skip(1) || !packet.ReadText(kLoginFailureWidth, status)) return false;
    RunPhaseWindowMethod(PHASE_WINDOW_LOGIN, "OnLoginFailure", BuildStringArgs(status.c_str()));
    TracenFormat("RECV LOGIN FAILURE PACKET: %s", status.c_str());
    return true;
}

bool CPythonNetworkStream::RecvEmpirePacket(CPacketReader& packet) {
    uint8_t empire = 0;
    if (!packet.Skip(1) || !packet.ReadU8(empire)) return false;
    // The empire is only stored. No window is told.
    m_empireID = empire;
    return true;
}

bool CPythonNetworkStream::RecvMatrixCardPacket(CPacketReader& packet) {
    uint32_t first = 0, second = 0;
    if (!packet.Skip(1) || !packet.ReadU32(first) || !packet.ReadU32(second)) return false;
    // Both values go to the login window through BuildMatrixCardArgs.
    RunPhaseWindowMethod(PHASE_WINDOW_LOGIN, "OnMatrixCard", BuildMatrixCardArgs(first, second));
    return true;
}

bool CPythonNetworkStream::RecvLoginKeyPacket(CPacketReader& packet) {
    // The key is stored directly. Once it is nonzero, the next SetLoginPhase uses the key login.
    return packet.Skip(1) && packet.ReadU32(m_loginKey);
}

bool CPythonNetworkStream::RecvMatrixQuizPacket(CPacketReader& packet) {
    std::string quiz;
    if (!packet.Skip(1) || !packet.ReadText(kMatrixQuizWidth, quiz)) return false;
    RunPhaseWindowMethod(PHASE_WINDOW_LOGIN, "BINARY_OnTalikoMatrixQuiz", BuildStringArgs(quiz.c_str()));
    return true;
}

// The request has no body, so nothing is read.
bool CPythonNetworkStream::RecvPasspodRequestPacket(CPacketReader& packet) {
    (void)packet;
    RunPhaseWindowMethod(PHASE_WINDOW_LOGIN, "BINARY_OnNEWMORVATPasspodRequest", BuildEmptyArgs());
    return true;
}

bool CPythonNetworkStream::RecvPasspodFailurePacket(CPacketReader& packet) {
    (void)packet;
    RunPhaseWindowMethod(PHASE_WINDOW_LOGIN, "BINARY_OnNEWMORVATPasspodFailure", BuildEmptyArgs());
    return true;
}
