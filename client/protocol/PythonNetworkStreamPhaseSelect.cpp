// The Select phase: the empire choice, then creating, deleting, renaming and choosing the
// account's characters.
#include "client/protocol/ProtocolHeaders.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"
#include "engine/script/PythonCall.h"

namespace {

// The reason "OnCreateFailure" gets for a rename of a character in no slot.
constexpr int kRenameMissReason = 100;
// Fixed width of the name field in the rename packet.
constexpr size_t kCharacterNameWidth = 25;

}  // namespace

// Same flow as the Login dispatcher. The key agreement and handshake handlers return their own
// results, bypassing RecvErrorPacket.
bool CPythonNetworkStream::SelectPhase() {
    uint8_t header = 0;
    if (!CheckPacket(header)) return false;
    CPacketReader packet = TakePacket();
    bool handled = false;
    switch (header) {
        case HEADER_GC_CHARACTER_LIST4:
        case HEADER_GC_CHARACTER_LIST5:
            handled = RecvLoginSuccessPacket(packet);
            break;
        case HEADER_GC_PLAYER_CREATE_SUCCESS:
            handled = RecvPlayerCreateSuccessPacket(packet);
            break;
        case HEADER_GC_PLAYER_CREATE_FAILURE:
            handled = RecvPlayerCreateFailurePacket(packet);
            break;
        case HEADER_GC_PLAYER_DELETE_SUCCESS:
            handled = RecvPlayerDestroySuccessPacket(packet);
            break;
        case HEADER_GC_PLAYER_DELETE_FAILURE:
            handled = RecvPlayerDestroyFailurePacket(packet);
            break;
        case HEADER_GC_PLAYER_POINT_CHANGE:
            return true;  // consumed and ignored before the game
        case HEADER_GC_PING:
            handled = RecvPingPacket(packet);
            break;
        case HEADER_GC_EMPIRE:
            handled = RecvEmpirePacket(packet);
            break;
        case HEADER_GC_CHANGE_NAME:
            handled = RecvChangeNamePacket(packet);
            break;
        case HEADER_GC_HYBRIDCRYPT_KEYS:
            return RecvHybridCryptKeyPacket(packet);
        case HEADER_GC_HYBRIDCRYPT_SDB:
            return RecvHybridCryptSDBPacket(packet);
        case HEADER_GC_KEY_AGREEMENT_COMPLETED:
            return RecvKeyAgreementCompletedPacket(packet);
        case HEADER_GC_KEY_AGREEMENT:
            return RecvKeyAgreementPacket(packet);
        case HEADER_GC_HANDSHAKE_OK:
            return RecvHandshakeOKPacket(packet);
        case HEADER_GC_HANDSHAKE:
            return RecvHandshakePacket(packet);
        case HEADER_GC_PHASE:
            handled = RecvPhasePacket(packet);
            break;
        default:
            break;
    }
    return handled || RecvErrorPacket(header);
}

bool CPythonNetworkStream::RecvPlayerCreateSuccessPacket(CPacketReader& packet) {
    uint8_t slot = 0;
    SAccountSlot record;
    // The body is a slot byte followed by one full slot record, read with the character list's
    // reader.
    if (!packet.Skip(1) || !packet.ReadU8(slot) || !ReadAccountSlotRecord(packet, record)) return false;
    // An out-of-range slot is logged and the packet still counts as handled. No slot changes and
    // the create window is not told.
    if (slot >= kAccountSlotCount) {
        TraceError(
            "CPythonNetworkStream::RecvPlayerCreateSuccessPacket - OUT OF RANGE SLOT(%d) > PLATER_PER_ACCOUNT(%d)",
            slot, kAccountSlotCount);
        return true;
    }
    // The guild of the slot stays as the character list gave it.
    record.guildID = m_accountSlots[slot].guildID;
    record.guildName = m_accountSlots[slot].guildName;
    m_accountSlots[slot] = record;
    RunPhaseWindowMethod(PHASE_WINDOW_CREATE, "OnCreateSuccess", BuildEmptyArgs());
    return true;
}

bool CPythonNetworkStream::RecvPlayerCreateFailurePacket(CPacketReader& packet) {
    uint8_t reason = 0;
    if (!packet.Skip(1) || !packet.ReadU8(reason)) return false;
    // The same reason is given to both the create and the select windows.
    RunPhaseWindowMethod(PHASE_WINDOW_CREATE, "OnCreateFailure", BuildIntArgs(reason));
    RunPhaseWindowMethod(PHASE_WINDOW_SELECT, "OnCreateFailure", BuildIntArgs(reason));
    return true;
}

bool CPythonNetworkStream::RecvPlayerDestroySuccessPacket(CPacketReader& packet) {
    uint8_t slot = 0;
    if (!packet.Skip(1) || !packet.ReadU8(slot)) return false;
    // A deleted slot is reset to an empty record. An out-of-range slot changes nothing, but the
    // select window still gets the slot number.
    if (slot < kAccountSlotCount) m_accountSlots[slot] = SAccountSlot{};
    RunPhaseWindowMethod(PHASE_WINDOW_SELECT, "OnDeleteSuccess", BuildIntArgs(slot));
    return true;
}

bool CPythonNetworkStream::RecvPlayerDestroyFailurePacket(CPacketReader& packet) {
    (void)packet;
    RunPhaseWindowMethod(PHASE_WINDOW_SELECT, "OnDeleteFailure", BuildEmptyArgs());
    return true;
}

bool CPythonNetworkStream::RecvChangeNamePacket(CPacketReader& packet) {
    uint32_t id = 0;
    char name[kCharacterNameWidth];
    if (!packet.Skip(1) || !packet.ReadU32(id) || !packet.ReadText(sizeof name, name)) return false;
    // Slots are searched by character id. Only the first match is renamed.
    for (int slot = 0; slot < kAccountSlotCount; ++slot) {
        SAccountSlot& record = m_accountSlots[static_cast<size_t>(slot)];
        if (record.id != id) continue;
        // Clearing the flag marks the rename as done for this slot.
        record.changeNameFlag = 0;
        record.name = name;
        RunPhaseWindowMethod(PHASE_WINDOW_SELECT, "OnChangeName", BuildIntStringArgs(slot, name));
        return true;
    }
    // No slot with that id: the failure reuses OnCreateFailure with its own reason code.
    RunPhaseWindowMethod(PHASE_WINDOW_SELECT, "OnCreateFailure", BuildIntArgs(kRenameMissReason));
    return true;
}
