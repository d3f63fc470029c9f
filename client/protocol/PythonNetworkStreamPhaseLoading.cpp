// The Loading phase: the server describes the main character and its points while the scripts
// load the map; the scripts then ask to enter the game.
#include "client/player/PythonPlayer.h"
#include "client/protocol/ProtocolHeaders.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"
#include "engine/script/AbstractPlayer.h"
#include "engine/script/PythonCall.h"

namespace {

// Fixed widths of the name and music file fields in the main character packets.
constexpr size_t kCharacterNameWidth = 25;
constexpr size_t kMusicFileNameWidth = 25;

// The headers the Loading dispatcher handles itself.
bool IsLoadingCase(uint8_t header) {
    switch (header) {
        case HEADER_GC_MAIN_CHARACTER:
        case HEADER_GC_MAIN_CHARACTER_EMPIRE:
        case HEADER_GC_MAIN_CHARACTER_MUSIC:
        case HEADER_GC_MAIN_CHARACTER_MUSIC_VOLUME:
        case HEADER_GC_PLAYER_POINTS:
        case HEADER_GC_PLAYER_POINT_CHANGE:
        case HEADER_GC_CHARACTER_UPDATE:
        case HEADER_GC_ITEM_SET:
        case HEADER_GC_QUICKSLOT_ADD:
        case HEADER_GC_PING:
        case HEADER_GC_HYBRIDCRYPT_KEYS:
        case HEADER_GC_HYBRIDCRYPT_SDB:
        case HEADER_GC_PHASE:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Peeks at the header first and returns false when CheckPacket gives none.
bool CPythonNetworkStream::LoadingPhase() {
    uint8_t header = 0;
    if (!CheckPacket(header)) return false;
    // Every other header goes to the game dispatcher, which takes it (and what follows it) from
    // the buffer itself.
    if (!IsLoadingCase(header)) return GamePhase();
    // The packet is taken only once the header is known to be a loading one, so GamePhase gets the
    // buffer untouched.
    CPacketReader packet = TakePacket();
    bool handled = false;
    switch (header) {
        case HEADER_GC_MAIN_CHARACTER:
        case HEADER_GC_MAIN_CHARACTER_EMPIRE:
        case HEADER_GC_MAIN_CHARACTER_MUSIC:
        case HEADER_GC_MAIN_CHARACTER_MUSIC_VOLUME:
            handled = RecvMainCharacterPacket(packet);
            break;
        case HEADER_GC_PLAYER_POINTS:
            handled = RecvPointsPacket(packet);
            break;
        case HEADER_GC_PING:
            handled = RecvPingPacket(packet);
            break;
        case HEADER_GC_HYBRIDCRYPT_KEYS:
            // The hybrid crypt results are returned as they are, and never reach RecvErrorPacket.
            return RecvHybridCryptKeyPacket(packet);
        case HEADER_GC_HYBRIDCRYPT_SDB:
            return RecvHybridCryptSDBPacket(packet);
        case HEADER_GC_PHASE:
            handled = RecvPhasePacket(packet);
            break;
        case HEADER_GC_PLAYER_POINT_CHANGE:
            handled = RecvPointChange(packet);
            break;
        case HEADER_GC_CHARACTER_UPDATE:
            handled = RecvCharacterUpdatePacket(packet);
            break;
        case HEADER_GC_ITEM_SET:
            handled = RecvItemSetPacket(packet);
            break;
        case HEADER_GC_QUICKSLOT_ADD:
            handled = RecvQuickSlotAddPacket(packet);
            break;
        default:
            break;
    }
    // A handler that fails passes its header to RecvErrorPacket, whose result becomes the phase's
    // result.
    return handled || RecvErrorPacket(header);
}

// Four headers share one layout that grows. Every one has vid, race, name, position and skill
// group. Both music headers add the file name after the name, and the volume header adds a float
// after that. Every header but the plain one adds an empire byte before the skill group.
bool CPythonNetworkStream::RecvMainCharacterPacket(CPacketReader& packet) {
    uint8_t header = 0;
    uint32_t vid = 0;
    uint16_t race = 0;
    char name[kCharacterNameWidth];
    std::string music;
    float volume = 0.0f;
    int32_t x = 0, y = 0, z = 0;
    uint8_t empire = 0, skillGroup = 0;
    // The header is read, not skipped, because it chooses which optional fields follow.
    if (!packet.ReadU8(header) || !packet.ReadU32(vid) || !packet.ReadU16(race) || !packet.ReadText(sizeof name, name))
        return false;
    const bool hasMusic = header == HEADER_GC_MAIN_CHARACTER_MUSIC || header == HEADER_GC_MAIN_CHARACTER_MUSIC_VOLUME;
    const bool hasVolume = header == HEADER_GC_MAIN_CHARACTER_MUSIC_VOLUME;
    if (hasMusic) {
        char fileName[kMusicFileNameWidth];
        if (!packet.ReadText(sizeof fileName, fileName)) return false;
        music = fileName;
    }
    if (hasVolume && !packet.ReadF32(volume)) return false;
    if (!packet.ReadI32(x) || !packet.ReadI32(y) || !packet.ReadI32(z)) return false;
    if (header != HEADER_GC_MAIN_CHARACTER && !packet.ReadU8(empire)) return false;
    if (!packet.ReadU8(skillGroup)) return false;

    // Nothing is stored until every read has succeeded, so a short packet changes no state.
    m_mainActorVID = vid;
    m_mainActorRace = race;
    m_mainActorEmpire = empire;
    m_mainActorSkillGroup = skillGroup;
    m_networkActorManager->SetMainActorVID(vid);
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) player->SetName(name);
    if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr()) player->SetMainCharacterIndex(vid);
    // The volume header sets music with its volume. The plain music header uses SetFieldMusic's
    // default.
    if (hasVolume)
        SetFieldMusic(music, volume);
    else if (hasMusic)
        SetFieldMusic(music);
    // The loading window gets x and y only. z is read but not used.
    RunPhaseWindowMethod(PHASE_WINDOW_LOAD, "LoadData", BuildIntArgs(x, y));
    // The client report goes out as soon as the main character is known.
    SendClientReportPacket();
    return true;
}

// Reads kPointCount four-byte values after the header, all before any is applied. Each value's
// index in the packet is the status index it sets.
bool CPythonNetworkStream::RecvPointsPacket(CPacketReader& packet) {
    int32_t points[CPythonPlayer::kPointCount];
    if (!packet.Skip(1)) return false;
    for (int32_t& point : points)
        if (!packet.ReadI32(point)) return false;
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr())
        for (uint32_t index = 0; index < CPythonPlayer::kPointCount; ++index) player->SetStatus(index, points[index]);
    RunGameWindowMethod("RefreshStatus", BuildEmptyArgs());
    return true;
}
