// The Game phase's character packets: adds (a player or NPC waits for its additional
// information), updates, moves, position syncs, deletes and the small packets about one
// character; and the senders of the main character's moves and clicks. Positions are converted
// between the server's and the map's here.
#include <cmath>
#include <cstring>
#include <string>

#include "client/character/AbstractGuild.h"
#include "client/character/AbstractNonPlayer.h"
#include "client/character/InstanceBase.h"
#include "client/character/PythonBackground.h"
#include "client/character/PythonCharacterManager.h"
#include "client/player/PythonPlayer.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/ItemData.h"
#include "world/actor/ItemManager.h"

namespace {

// Fixed width, in bytes, of the name text field read from the add packets.
constexpr size_t kNameWidth = 25;
// Warp map name compared in __RecvCharacterAppendPacket to decide whether the map name is shown
// once the main instance already exists.
constexpr const char* kDevilTowerMap = "torva2_map_deviltower1";

// Returns null both when the character manager does not exist and when no instance has this VID,
// so callers treat both alike.
CInstanceBase* FindCharacter(uint32_t vid) {
    CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr();
    return characters ? characters->GetInstancePtr(vid) : nullptr;
}

// False for a null instance or a missing manager; otherwise it compares instance pointers, not
// VIDs.
bool IsMainInstance(const CInstanceBase* instance) {
    CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr();
    return characters && instance && characters->GetMainInstancePtr() == instance;
}

// A packet about one character that is read and passed over (its character looked up, nothing
// more); the error line, when there is one, for a packet too short for its VID.
bool ReadPassedOver(CPacketReader& packet, const char* error) {
    uint32_t vid = 0;
    // The leading byte is skipped before the VID, as in every reader here; a short read returns
    // false so the caller stops on this packet.
    if (!packet.Skip(1) || !packet.ReadU32(vid)) {
        if (error) Tracen(error);
        return false;
    }
    // The lookup result is discarded; the packet has no other effect.
    FindCharacter(vid);
    return true;
}

// The five appearance values of the add and update packets: body, weapon, an unread value, hair,
// sash, the weapon's second value.
bool ReadParts(CPacketReader& packet, uint32_t& armor, uint32_t& weapon, uint32_t& hair, uint32_t& sash,
               uint32_t& arrowType) {
    // A failed read returns before any output is assigned, so the caller's fields keep their
    // previous values.
    uint16_t values[5] = {};
    // The two bytes after the weapon value are skipped, so values[2] holds the fourth field of the
    // packet, not the third.
    if (!packet.ReadU16(values[0]) || !packet.ReadU16(values[1]) || !packet.Skip(2) || !packet.ReadU16(values[2]) ||
        !packet.ReadU16(values[3]) || !packet.ReadU16(values[4]))
        return false;
    armor = values[0];
    weapon = values[1];
    hair = values[2];
    sash = values[3];
    arrowType = values[4];
    return true;
}

bool ReadAffectFlags(CPacketReader& packet, CAffectFlagContainer& flags) {
    // Eight raw bytes: the first four are copied at position 0 of the container and the last four
    // at position 32.
    uint8_t words[8] = {};
    if (!packet.ReadBytes(words, sizeof words)) return false;
    flags.CopyData(0, 4, words);
    flags.CopyData(32, 4, words + 4);
    return true;
}

// Reads one byte and widens it into a field of any type, leaving the field untouched when the read
// fails; ReadU16Into does the same for two bytes.
template <typename T>
bool ReadU8Into(CPacketReader& packet, T& field) {
    uint8_t value = 0;
    if (!packet.ReadU8(value)) return false;
    field = value;
    return true;
}

template <typename T>
bool ReadU16Into(CPacketReader& packet, T& field) {
    uint16_t value = 0;
    if (!packet.ReadU16(value)) return false;
    field = value;
    return true;
}

}  // namespace

// --- Adds ---

bool CPythonNetworkStream::__IsSkippedAdditionalInfoRace(uint32_t race) {
    // Races whose add data is consumed but never turned into an actor; both
    // RecvCharacterAdditionalInfo and RecvCharacterAppendPacketNew return true for them before
    // appending anything.
    return race == 20025 || race == 20038 || race == 20039;
}

bool CPythonNetworkStream::RecvCharacterAppendPacket(CPacketReader& packet) {
    SNetworkActorRecord record;
    uint32_t level = 0;
    int32_t x = 0, y = 0;
    // Any short read returns false before anything is stored or appended, m_pendingActor included.
    if (!packet.Skip(1) || !packet.ReadU32(record.vid) || !packet.ReadU32(level) || !packet.ReadU32(record.aiFlags) ||
        !packet.ReadF32(record.rotation) || !packet.ReadI32(x) || !packet.ReadI32(y) || !packet.Skip(4) ||
        !packet.ReadU8(record.type) || !ReadU16Into(packet, record.race) || !ReadU8Into(packet, record.moveSpeed) ||
        !ReadU8Into(packet, record.attackSpeed) || !ReadU8Into(packet, record.stateFlags) ||
        !ReadAffectFlags(packet, record.affectFlags))
        return false;
    record.level = static_cast<int32_t>(level);
    // The record keeps map-local coordinates, so the server's x and y are converted before
    // SetPosition.
    __GlobalPositionToLocalPosition(x, y);
    record.SetPosition(x, y);

    // Players and NPCs are held until RecvCharacterAdditionalInfo brings name, parts, empire and
    // guild; only one record is kept, so a second add before that info overwrites the first.
    if (record.type == CActorInstance::INSTANCE_TYPE_PLAYER || record.type == CActorInstance::INSTANCE_TYPE_NPC) {
        m_pendingActor = record;
        return true;
    }
    // Other types are appended at once, named from the non-player table by race; when the lookup
    // fails the name stays as constructed, and a null name becomes an empty string.
    const char* name = nullptr;
    if (IAbstractNonPlayer* monsters = IAbstractNonPlayer::InstancePtr();
        monsters && monsters->GetName(record.race, &name))
        record.name = name ? name : "";
    __RecvCharacterAppendPacket(record);
    return true;
}

bool CPythonNetworkStream::RecvCharacterAdditionalInfo(CPacketReader& packet) {
    uint32_t vid = 0;
    std::string name;
    // Starts from a copy of the pending add so position, speeds and affects from the earlier
    // packet survive; the pending record itself is not cleared here.
    SNetworkActorRecord record = m_pendingActor;
    uint32_t level = 0;
    if (!packet.Skip(1) || !packet.ReadU32(vid) || !packet.ReadText(kNameWidth, name) ||
        !ReadParts(packet, record.armor, record.weapon, record.hair, record.sash, record.arrowType) ||
        !ReadU8Into(packet, record.empire) || !packet.ReadU32(record.guildId) || !packet.ReadU32(level) ||
        !packet.ReadI16(record.alignment) || !packet.ReadI16(record.prestige) || !packet.ReadU8(record.pkMode) ||
        !packet.ReadU32(record.mountVnum) || !packet.ReadU8(record.guildRole) ||
        !packet.ReadU32(record.weaponEffectValue))
        return false;
    // Checked before the VID match, so a skipped race returns without logging even when the VID
    // differs.
    if (__IsSkippedAdditionalInfoRace(record.race)) return true;
    // Info that does not belong to the pending add is logged and dropped, returning true so the
    // stream carries on.
    if (vid != record.vid) {
        TraceError("TPacketGCCharacterAdditionalInfo name=%s vid=%d race=%d Error", name.c_str(), vid, record.race);
        return true;
    }
    // Name and level from this packet replace those of the pending add.
    record.name = name;
    record.level = static_cast<int32_t>(level);
    __RecvCharacterAppendPacket(record);
    return true;
}

bool CPythonNetworkStream::RecvCharacterAppendPacketNew(CPacketReader& packet) {
    // "TPacketGCCharacterAdd2는 쓰지 않는 패킷입니다."
    TraceError(
        "TPacketGCCharacterAdd2\xB4\xC2 \xBE\xB2\xC1\xF6 \xBE\xCA\xB4\xC2 \xC6\xD0\xC5\xB6\xC0\xD4\xB4\xCF\xB4\xD9.");
    // Everything arrives in one packet, so no pending record is involved; unlike the add-info path
    // there is no VID to match and no level field is read.
    SNetworkActorRecord record;
    int32_t x = 0, y = 0;
    if (!packet.Skip(1) || !packet.ReadU32(record.vid) || !packet.ReadText(kNameWidth, record.name) ||
        !packet.ReadF32(record.rotation) || !packet.ReadI32(x) || !packet.ReadI32(y) || !packet.Skip(4) ||
        !packet.ReadU8(record.type) || !ReadU16Into(packet, record.race) ||
        !ReadParts(packet, record.armor, record.weapon, record.hair, record.sash, record.arrowType) ||
        !ReadU8Into(packet, record.moveSpeed) || !ReadU8Into(packet, record.attackSpeed) ||
        !ReadU8Into(packet, record.stateFlags) || !ReadAffectFlags(packet, record.affectFlags) ||
        !ReadU8Into(packet, record.empire) || !packet.ReadU32(record.guildId) || !packet.ReadI16(record.alignment) ||
        !packet.ReadI16(record.prestige) || !packet.ReadU8(record.pkMode) || !packet.ReadU32(record.mountVnum) ||
        !packet.ReadU8(record.guildRole) || !packet.ReadU32(record.weaponEffectValue))
        return false;
    if (__IsSkippedAdditionalInfoRace(record.race)) return true;
    // Position is converted only after the skip check, since skipped races are never appended.
    __GlobalPositionToLocalPosition(x, y);
    record.SetPosition(x, y);
    __RecvCharacterAppendPacket(record);
    return true;
}

void CPythonNetworkStream::__RecvCharacterAppendPacket(const SNetworkActorRecord& record) {
    IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
    // IsMainCharacterIndex drives the race, weapon power, background and map-name work; the later
    // m_mainActorVID check drives target, combo and guild, and the two tests are separate.
    if (player && player->IsMainCharacterIndex(record.vid)) {
        player->SetRace(record.race);
        __SetWeaponPower(*player);
        CPythonBackground* background = CPythonBackground::InstancePtr();
        // With a main instance the background and characters are updated at the new position
        // first, and the map name is then shown only on kDevilTowerMap; before any main instance
        // exists the name is always shown.
        if (player->GetMainInstancePtr()) {
            if (background)
                background->Update(static_cast<float>(record.currentX), static_cast<float>(record.currentY), 0.0f);
            if (CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr()) characters->Update();
            if (background && background->GetWarpMapName() == kDevilTowerMap)
                __ShowMapName(record.currentX, record.currentY);
        } else {
            __ShowMapName(record.currentX, record.currentY);
        }
    }

    // Appended after the main-character setup, so the player's race and weapon power are already
    // set.
    m_networkActorManager->AppendActor(record);

    if (record.vid == m_mainActorVID) {
        // Clears the target and reapplies any stored combo flag for the main actor; a zero combo
        // flag is not passed on.
        if (player) player->SetTarget(0, true);
        if (player && m_isComboFlag) player->SetComboSkillFlag(m_isComboFlag);
        __UpdateAccountGuildInfo(record.guildId);
    }
}

void CPythonNetworkStream::__UpdateAccountGuildInfo(uint32_t guildID) {
    // An unchanged guild ID returns early, so the guild name lookup and slot scan run only on a
    // change.
    if (guildID == m_guildID) return;
    m_guildID = guildID;
    IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
    const char* mainName = player ? player->GetName() : "";
    std::string guildName;
    // When the guild interface is missing or has no name for this ID, the name is left empty while
    // the ID is still stored.
    if (IAbstractGuild* guilds = IAbstractGuild::InstancePtr(); !guilds || !guilds->GetGuildName(guildID, &guildName))
        guildName.clear();
    for (SAccountSlot& slot : m_accountSlots) {
        // Only the first 24 characters are compared, and every slot whose name matches the main
        // character's is updated; with no player the name is empty and matches only slots with
        // empty names.
        if (std::strncmp(slot.name.c_str(), mainName, 24) != 0) continue;
        slot.guildID = guildID;
        slot.guildName = guildName;
    }
}

void CPythonNetworkStream::__SetWeaponPower(IAbstractPlayer& player) {
    // Reads the item in the fifth equipment slot of the inventory.
    const uint32_t vnum = player.GetItemIndex(TItemCellPos(INVENTORY, CPythonPlayer::EQUIPMENT_SLOT_START + 4));
    CItemManager* items = CItemManager::InstancePtr();
    CItemData* item = nullptr;
    if (vnum != 0 && items && items->GetItemDataPointer(vnum, &item) && item) {
        // Item values are passed in the order 3, 4, 1, 2, 5.
        player.SetWeaponPower(static_cast<uint32_t>(item->GetValue(3)), static_cast<uint32_t>(item->GetValue(4)),
                              static_cast<uint32_t>(item->GetValue(1)), static_cast<uint32_t>(item->GetValue(2)),
                              static_cast<uint32_t>(item->GetValue(5)));
    } else {
        // A zero vnum, no item manager or no item data resets all five powers to zero.
        player.SetWeaponPower(0, 0, 0, 0, 0);
    }
}

// --- Updates ---

bool CPythonNetworkStream::__ReadCharacterUpdate(CPacketReader& packet, bool hasLevel,
                                                 SNetworkUpdateActorData& update) {
    uint32_t level = 0;
    // Same layout as the add-info parts and flags without name and empire; the level field is
    // present only when hasLevel is set.
    if (!packet.Skip(1) || !packet.ReadU32(update.vid) ||
        !ReadParts(packet, update.armor, update.weapon, update.hair, update.sash, update.arrowType) ||
        !ReadU8Into(packet, update.moveSpeed) || !ReadU8Into(packet, update.attackSpeed) ||
        !ReadU8Into(packet, update.stateFlags) || !ReadAffectFlags(packet, update.affectFlags) ||
        !packet.ReadU32(update.guildId) || !packet.ReadI16(update.alignment) || !packet.ReadI16(update.prestige) ||
        (hasLevel && !packet.ReadU32(level)) || !packet.ReadU8(update.pkMode) || !packet.ReadU32(update.unused) ||
        !packet.ReadU8(update.guildRole) || !packet.ReadU32(update.weaponEffectValue))
        return false;
    // Assigned even when no level was read, so the new-format update always carries level 0.
    update.level = static_cast<int32_t>(level);
    return true;
}

bool CPythonNetworkStream::RecvCharacterUpdatePacket(CPacketReader& packet) {
    SNetworkUpdateActorData update;
    if (!__ReadCharacterUpdate(packet, true, update)) return false;
    __RecvCharacterUpdatePacket(update);
    return true;
}

bool CPythonNetworkStream::RecvCharacterUpdatePacketNew(CPacketReader& packet) {
    SNetworkUpdateActorData update;
    if (!__ReadCharacterUpdate(packet, false, update)) return false;
    __RecvCharacterUpdatePacket(update);
    return true;
}

void CPythonNetworkStream::__RecvCharacterUpdatePacket(const SNetworkUpdateActorData& update) {
    // The actor manager is updated before the main-character check, so every VID is updated even
    // with no player interface.
    m_networkActorManager->UpdateActor(update);
    IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
    if (!player) return;
    // Other characters only trigger a notification; the refreshes below run for the main character
    // alone.
    if (!player->IsMainCharacterIndex(update.vid)) {
        player->NotifyCharacterUpdate(update.vid);
        return;
    }
    __UpdateAccountGuildInfo(update.guildId);
    __SetWeaponPower(*player);
    // The refreshes follow the weapon power update, so the windows read the new values.
    __RefreshStatus();
    __RefreshAlignmentWindow();
    __RefreshEquipmentWindow();
    __RefreshInventoryWindow();
}

// --- Deletes, moves and syncs ---

bool CPythonNetworkStream::RecvCharacterDeletePacket(CPacketReader& packet) {
    uint32_t vid = 0;
    if (!packet.Skip(1) || !packet.ReadU32(vid)) {
        TraceError("CPythonNetworkStream::RecvCharacterDeletePacket - Recv Error");
        return false;
    }
    // After the actor is removed the game window is told, with the VID, so a private shop tied to
    // it can disappear; this runs for every deleted VID.
    m_networkActorManager->RemoveActor(vid);
    RunGameWindowMethod("BINARY_PrivateShop_Disappear", BuildIntArgs(static_cast<int>(vid)));
    return true;
}

bool CPythonNetworkStream::RecvCharacterMovePacket(CPacketReader& packet) {
    SNetworkMoveActorData move;
    uint8_t function = 0, argument = 0, rotation = 0;
    if (!packet.Skip(1) || !packet.ReadU8(function) || !packet.ReadU8(argument) || !packet.ReadU8(rotation) ||
        !packet.ReadU32(move.vid) || !packet.ReadI32(move.x) || !packet.ReadI32(move.y) ||
        !packet.ReadU32(move.commandTime) || !packet.ReadU32(move.duration)) {
        Tracen("CPythonNetworkStream::RecvCharacterMovePacket - PACKET READ ERROR");
        return false;
    }
    move.function = function;
    move.argument = argument;
    // The rotation byte counts steps of five degrees: 72 becomes 360.0 and 255 becomes 1275.0,
    // with no wrap applied here.
    move.rotation = static_cast<float>(rotation) * 5.0f;
    __GlobalPositionToLocalPosition(move.x, move.y);
    m_networkActorManager->MoveActor(move);
    return true;
}

// Every whole element the packet states is read inside it; a tail shorter than an element is
// passed over with the packet.
bool CPythonNetworkStream::RecvSyncPositionPacket(CPacketReader& packet) {
    // Skips the packet's three leading bytes, then reads 12-byte elements of VID, x and y.
    if (!packet.Skip(3)) return false;
    while (packet.Remaining() >= 12) {
        uint32_t vid = 0;
        int32_t x = 0, y = 0;
        if (!packet.ReadU32(vid) || !packet.ReadI32(x) || !packet.ReadI32(y)) return false;
        __GlobalPositionToLocalPosition(x, y);
        // Each position is converted to map-local before it reaches the actor manager, one VID at
        // a time.
        m_networkActorManager->SyncActor(vid, x, y);
    }
    return true;
}

bool CPythonNetworkStream::RecvCharacterAttackerPacket(CPacketReader& packet) {
    uint32_t attackerVID = 0, vid = 0;
    if (!packet.Skip(1) || !packet.ReadU32(attackerVID) || !packet.ReadU32(vid)) return false;
    // The first VID read is the attacker and the second the attacked character.
    m_networkActorManager->SetAttackerVID(attackerVID, vid);
    return true;
}

// --- One character's small packets ---

bool CPythonNetworkStream::RecvStunPacket(CPacketReader& packet) {
    uint32_t vid = 0;
    if (!packet.Skip(1) || !packet.ReadU32(vid)) {
        Tracen("CPythonNetworkStream::RecvStunPacket Error");
        return false;
    }
    CInstanceBase* instance = FindCharacter(vid);
    // A character not on screen is not an error; the packet is consumed and true returned.
    if (!instance) return true;
    // The main character plays its death: the server has already decided it.
    if (IsMainInstance(instance))
        instance->Die();
    else
        instance->Stun();
    return true;
}

bool CPythonNetworkStream::RecvDeadPacket(CPacketReader& packet) {
    uint32_t vid = 0;
    if (!packet.Skip(1) || !packet.ReadU32(vid)) {
        Tracen("CPythonNetworkStream::RecvDeadPacket Error");
        return false;
    }
    CInstanceBase* instance = FindCharacter(vid);
    if (!instance) return true;
    if (IsMainInstance(instance)) {
        // "주인공 사망"
        TracenFormat("\xC1\xD6\xC0\xCE\xB0\xF8 \xBB\xE7\xB8\xC1");
        // The game-over window opens only when the duel mode is 0, but the player is notified and
        // the instance dies in both cases.
        if (instance->GetDuelMode() == 0) RunGameWindowMethod("OnGameOver", BuildEmptyArgs());
        if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) player->NotifyDeadMainCharacter();
    }
    // Every found instance dies, main or not.
    instance->Die();
    return true;
}

bool CPythonNetworkStream::RecvWalkModePacket(CPacketReader& packet) {
    uint32_t vid = 0;
    uint8_t mode = 0;
    if (!packet.Skip(1) || !packet.ReadU32(vid) || !packet.ReadU8(mode)) return false;
    CInstanceBase* instance = FindCharacter(vid);
    if (!instance) return true;
    // Zero means run; any other value means walk.
    if (mode == 0)
        instance->SetRunMode();
    else
        instance->SetWalkMode();
    return true;
}

bool CPythonNetworkStream::RecvSpeedPacket(CPacketReader& packet) {
    return ReadPassedOver(packet, "Recv Speed Packet Error");
}

bool CPythonNetworkStream::RecvMountPacket(CPacketReader& packet) {
    return ReadPassedOver(packet, "Recv Mount Packet Error");
}

// Like the speed and mount packets, but with no error line on a short read.
bool CPythonNetworkStream::RecvCharacterLookupPacket(CPacketReader& packet) { return ReadPassedOver(packet, nullptr); }

// A pair whose first character is not on screen is the normal race of a character leaving
// view: the packet is passed over and the stream goes on.
bool CPythonNetworkStream::RecvCharacterPairPacket(CPacketReader& packet) {
    uint32_t vid = 0, secondVID = 0;
    if (!packet.Skip(1) || !packet.ReadU32(vid) || !packet.ReadU32(secondVID)) return false;
    // The second character is looked up only when the first exists and the second VID is not zero;
    // nothing else is done with either.
    if (FindCharacter(vid) && secondVID != 0) FindCharacter(secondVID);
    return true;
}

// --- Senders ---

bool CPythonNetworkStream::SendCharacterStatePacket(const D3DXVECTOR3& position, float rotation, uint8_t function,
                                                    uint8_t argument) {
    // When the main instance cannot act nothing is sent, yet true is returned, so callers do not
    // see a send failure.
    if (!__CanActMainInstance()) return true;
    // A negative rotation gets one 360 added, so -30 becomes 330; above 360 it is reduced by fmod,
    // so 370 becomes 10; exactly 360 is kept.
    if (rotation < 0.0f)
        rotation += 360.0f;
    else if (rotation > 360.0f)
        rotation = std::fmod(rotation, 360.0f);
    // The position is held inside the 32-bit range before the conversion (the player's walk
    // goes through floats).
    const auto whole = [](float value) {
        // The comparisons are negated so NaN fails both tests and maps to INT32_MIN.
        if (!(value > -2147483648.0f)) return INT32_MIN;
        if (!(value < 2147483648.0f)) return INT32_MAX;
        return static_cast<int32_t>(value);
    };
    int32_t x = whole(position.x), y = whole(position.y);
    // Converted to server coordinates after clamping, the reverse of the receive path.
    __LocalPositionToGlobalPosition(x, y);
    // Stamped with server time, taken after the position is converted.
    const uint32_t time = GetServerMilliseconds();
    CPacketWriter packet(0x07);
    // The rotation is truncated to five-degree steps: 357.4 becomes 71, which
    // RecvCharacterMovePacket turns back into 355.
    packet.U8(function)
        .U8(argument)
        .U8(static_cast<uint8_t>(static_cast<int>(rotation / 5.0f)))
        .I32(x)
        .I32(y)
        .U32(time);
    // Sent with a sequence byte.
    if (!SendPacket(*this, packet, ESequence::With)) {
        TracenFormat(
            "CPythonNetworkStream::SendCharacterStatePacket(dwCmdTime=%u, fDstPos=(%f, %f), fDstRot=%f, eFunc=%d "
            "uArg=%d) - PACKET SEND ERROR",
            time, position.x, position.y, rotation, function, argument);
        return false;
    }
    return true;
}

bool CPythonNetworkStream::SendSyncPositionElementPacket(uint32_t vid, int32_t x, int32_t y) {
    // Writes a bare 12-byte element with no header: VID, x and y, little-endian, in server
    // coordinates.
    __LocalPositionToGlobalPosition(x, y);
    uint8_t bytes[12];
    StoreLE32(bytes, vid);
    StoreLE32(bytes + 4, static_cast<uint32_t>(x));
    StoreLE32(bytes + 8, static_cast<uint32_t>(y));
    // Each element checks the buffer room again before it is sent.
    if (!CanSend(sizeof bytes) || !Send(sizeof bytes, bytes)) {
        Tracen("CPythonNetworkStream::SendSyncPositionElementPacket - ERROR");
        return false;
    }
    return true;
}

bool CPythonNetworkStream::SendSyncPositionPacket(const TSyncPositionElement* elements, size_t count) {
    constexpr size_t kHeadSize = 3, kElementSize = 12;
    // Empty or oversized batches are refused before any byte is sent.
    if (count == 0 || count > kMaxSyncPositionElements) {
        TraceError("CPythonNetworkStream::SendSyncPositionPacket: %zu elements do not make one message", count);
        return false;
    }
    // Two elements, for example, give 3 + 24 = 27 bytes, sent as head bytes 0x08, 27, 0 with the
    // size little-endian.
    const size_t size = kHeadSize + kElementSize * count;
    // The whole message or nothing: a head without all its elements would desynchronise the link.
    if (!CanSend(size + (IsSequenceEnabled() ? 1 : 0))) {
        TraceError("CPythonNetworkStream::SendSyncPositionPacket: %zu bytes do not fit the send buffer", size);
        return false;
    }
    const uint8_t head[kHeadSize] = {0x08, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)};
    // The head goes out raw, then each element, then the sequence byte through SendSequence.
    if (!SendData(sizeof head, head)) return false;
    for (size_t i = 0; i < count; ++i)
        if (!SendSyncPositionElementPacket(elements[i].vid, elements[i].x, elements[i].y)) return false;
    return SendSequence();
}

bool CPythonNetworkStream::SendCharacterPositionPacket(uint8_t position) {
    // One byte after the header; a failure is logged through __SendOrLog with this message.
    return __SendOrLog(CPacketWriter(0x1C).U8(position), "Send Character Position Packet Error");
}

bool CPythonNetworkStream::SendOnClickPacket(uint32_t vid) {
    // Sent with a sequence byte; the trace line is written only on success.
    if (!SendPacket(*this, CPacketWriter(0x1A).U32(vid), ESequence::With)) {
        Tracen("Send On_Click Packet Error");
        return false;
    }
    TraceFormat("SendOnClickPacket\n");
    return true;
}
