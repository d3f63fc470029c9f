// The Game phase's packets about the world around the player: the moving marks and target way
// points of the mini map and atlas, the atlas's NPC list, the guild lands, the channel, the
// server time, the lover information and another player's equipment; and the small requests
// that go with them (target information, pet name, the client's version report).
#include <string>
#include <vector>

#include "client/base/LocaleService.h"
#include "client/character/InstanceBase.h"
#include "client/character/PythonBackground.h"
#include "client/features/PythonMiniMap.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/script/AbstractApplication.h"

namespace {

// Example: a mark sent at x 250 is placed at 25000 in world units.
constexpr float kMovingMarkUnit = 100.0f;  // world units per unit of a moving mark's position
// Width of a way point's name field. Names are cut to one less than this, 32 characters.
constexpr size_t kWayPointNameWidth = 33;
constexpr uint8_t kWayPointOnMap = 1;  // a way point with no character to follow
// Targets of this type get the reserved effect instead of the plain one.
constexpr uint8_t kSpecialTargetType = 4;
constexpr size_t kNPCNameWidth = 25;
// One NPC entry is a type byte, the fixed-width name and two four-byte coordinates: 34 bytes.
constexpr size_t kNPCEntrySize = 1 + kNPCNameWidth + 4 + 4;
// One land is four skipped bytes, four four-byte extents and a four-byte guild id: 24 bytes.
constexpr size_t kLandEntrySize = 24;
constexpr size_t kLoverNameWidth = 25;
// Each viewed slot on the wire is a four-byte vnum, a count byte, 3 four-byte sockets and 7
// type/value pairs of three bytes: 38 bytes.
constexpr int kEquipmentViewSlots = 11;
constexpr int kEquipmentSocketCount = 3;
constexpr int kEquipmentAttributeCount = 7;
constexpr size_t kPetNameWidth = 13;
constexpr size_t kReportTextWidth = 33;

// The running program's file name, its separators (if any) written the server's way.
std::string ReportedProgramName() {
    std::string path;
    GetExcutableFilePath(path);
    std::string name = GetFileNameFromPath(path);
    ConvertSlashToBackslash(name);
    return name;
}

// Both singletons may be null. The handlers still consume their packets then, and just skip that
// side.
CPythonMiniMap* MiniMap() { return CPythonMiniMap::InstancePtr(); }
CPythonBackground* Background() { return CPythonBackground::InstancePtr(); }

}  // namespace

// --- Moving marks and target way points ---

bool CPythonNetworkStream::RecvAddMovingMarkPacket(CPacketReader& packet) {
    uint32_t id = 0;
    uint16_t x = 0, y = 0;
    if (!__ReadMovingMark(packet, id, x, y)) return false;
    // The id stays the mark's key for the later move and remove packets.
    if (CPythonMiniMap* miniMap = MiniMap()) miniMap->AddMovingMark(id, x * kMovingMarkUnit, y * kMovingMarkUnit);
    return true;
}

bool CPythonNetworkStream::RecvRemoveMovingMarkPacket(CPacketReader& packet) {
    uint32_t id = 0;
    uint16_t x = 0, y = 0;
    if (!__ReadMovingMark(packet, id, x, y)) return false;
    // The position is read only to use up the packet's fields. Removal goes by id alone.
    if (CPythonMiniMap* miniMap = MiniMap()) miniMap->RemoveMovingMark(id);
    return true;
}

bool CPythonNetworkStream::RecvMoveMovingMarkPacket(CPacketReader& packet) {
    uint32_t id = 0;
    uint16_t x = 0, y = 0;
    if (!__ReadMovingMark(packet, id, x, y)) return false;
    if (CPythonMiniMap* miniMap = MiniMap()) miniMap->MoveMovingMark(id, x * kMovingMarkUnit, y * kMovingMarkUnit);
    return true;
}

// Reader shared by the three mark packets: header byte, four-byte id, then two two-byte
// coordinates.
bool CPythonNetworkStream::__ReadMovingMark(CPacketReader& packet, uint32_t& id, uint16_t& x, uint16_t& y) {
    return packet.Skip(1) && packet.ReadU32(id) && packet.ReadU16(x) && packet.ReadU16(y);
}

bool CPythonNetworkStream::RecvTargetCreatePacketNew(CPacketReader& packet) {
    uint32_t id = 0, vid = 0;
    std::string name;
    uint8_t type = 0;
    if (!packet.Skip(1) || !packet.ReadU32(id) || !packet.ReadText(kWayPointNameWidth, name) || !packet.ReadU32(vid) ||
        !packet.ReadU8(type))
        return false;
    // Caps the name at 32 characters, one under the field width.
    if (name.size() > kWayPointNameWidth - 1) name.resize(kWayPointNameWidth - 1);
    CPythonMiniMap* miniMap = MiniMap();
    // This type adds a way point with no character to follow. Any other type ties the way point to
    // vid and also starts a target effect on that character.
    if (type == kWayPointOnMap) {
        if (miniMap) miniMap->AddTargetWayPoint(id, name);
    } else {
        if (miniMap) miniMap->AddTargetWayPointAt(id, name, vid);
        if (CPythonBackground* background = Background()) background->CreateTargetEffect(id, vid);
    }
    // The atlas window is asked to open for either kind of way point.
    RunGameWindowMethod("BINARY_OpenAtlasWindow", BuildEmptyArgs());
    return true;
}

bool CPythonNetworkStream::RecvTargetCreatePacket(CPacketReader& packet) {
    uint32_t id = 0;
    int32_t x = 0, y = 0;
    uint8_t type = 0;
    if (!packet.Skip(1) || !packet.ReadU32(id) || !packet.ReadI32(x) || !packet.ReadI32(y) || !packet.ReadU8(type))
        return false;
    // This older form sends a position as signed 32-bit values and updates an existing way point
    // by id. The values are cast to unsigned for the mini map.
    if (CPythonMiniMap* miniMap = MiniMap())
        miniMap->UpdateTargetWayPoint(id, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    if (CPythonBackground* background = Background()) {
        if (type == kSpecialTargetType)
            background->CreateReservedTargetEffectAtPosition(id, x, y);
        else
            background->CreateTargetEffectAtPosition(id, x, y);
    }
    return true;
}

// Removes the mini map way point and the background effect under the same id, the pair the create
// packets set up.
bool CPythonNetworkStream::RecvTargetDeletePacket(CPacketReader& packet) {
    uint32_t id = 0;
    if (!packet.Skip(1) || !packet.ReadU32(id)) return false;
    if (CPythonMiniMap* miniMap = MiniMap()) miniMap->RemoveTargetWayPoint(id);
    if (CPythonBackground* background = Background()) background->DeleteTargetEffect(id);
    return true;
}

// --- The atlas's NPC list and the guild lands ---

// The stated size, not the count, decides how many entries there are; a size that leaves part
// of an entry is refused before the old marks are cleared.
bool CPythonNetworkStream::RecvNPCList(CPacketReader& packet) {
    uint16_t size = 0, count = 0;
    // Size and count are read only for the error log.
    if (!packet.Skip(1) || !packet.ReadU16(size) || !packet.ReadU16(count)) return false;
    // Example: 68 bytes after the counts make two entries, while 70 bytes are refused.
    if (packet.Remaining() % kNPCEntrySize != 0) {
        TraceError("CPythonNetworkStream::RecvNPCList: part of an entry [count %u size %u]", count, size);
        return false;
    }
    CPythonMiniMap* miniMap = MiniMap();
    if (miniMap) miniMap->ClearAtlasMarkInfo();
    // The loop runs on the bytes left. Because the check above made them a whole number of
    // entries, each pass reads one complete entry.
    while (packet.Remaining() > 0) {
        uint8_t type = 0;
        std::string name;
        int32_t x = 0, y = 0;
        if (!packet.ReadU8(type) || !packet.ReadText(kNPCNameWidth, name) || !packet.ReadI32(x) || !packet.ReadI32(y))
            return false;
        if (name.size() > kNPCNameWidth - 1) name.resize(kNPCNameWidth - 1);
        if (miniMap) miniMap->AddAtlasMarkInfo(type, name, x, y);
    }
    return true;
}

// A size that leaves part of a land is refused before the old lands are cleared.
bool CPythonNetworkStream::RecvLandPacket(CPacketReader& packet) {
    uint16_t size = 0;
    if (!packet.Skip(1) || !packet.ReadU16(size)) return false;
    // Example: 48 bytes make two lands, while 50 bytes are refused.
    if (packet.Remaining() % kLandEntrySize != 0) {
        TraceError("CPythonNetworkStream::RecvLandPacket: part of a land [size %u]", size);
        return false;
    }
    CPythonMiniMap* miniMap = MiniMap();
    CPythonBackground* background = Background();
    if (miniMap) miniMap->ClearGuildArea();
    if (background) background->ClearGuildArea();
    // With no main instance, lands go only to the mini map and no guild matches.
    CInstanceBase* main = FindMainInstance();
    std::vector<uint32_t> guilds;
    while (packet.Remaining() > 0) {
        int32_t x = 0, y = 0, width = 0, height = 0;
        uint32_t guild = 0;
        if (!packet.Skip(4) || !packet.ReadI32(x) || !packet.ReadI32(y) || !packet.ReadI32(width) ||
            !packet.ReadI32(height) || !packet.ReadU32(guild))
            return false;
        // Every land goes to the mini map, but only lands of the player's own guild go to the
        // background, as corners. Example: x 100 and width 50 give 100 to 150.
        if (miniMap) miniMap->RegisterGuildArea(guild, x, y, width, height);
        if (background && main && main->GetGuildID() == guild)
            background->RegisterGuildArea(x, y, x + width, y + height);
        // Guild id 0 is left off the symbol list. Ids that repeat are pushed once per land.
        if (guild != 0) guilds.push_back(guild);
    }
    // An empty list still connects (and asks for nothing).
    __DownloadSymbol(guilds);
    return true;
}

// --- Single values ---

bool CPythonNetworkStream::RecvChannelPacket(CPacketReader& packet) {
    uint8_t channel = 0;
    if (!packet.Skip(1) || !packet.ReadU8(channel)) return false;
    RunGameWindowMethod("BINARY_OnChannelPacket", BuildIntArgs(channel));
    return true;
}

bool CPythonNetworkStream::RecvTimePacket(CPacketReader& packet) {
    uint32_t time = 0;
    if (!packet.Skip(1) || !packet.ReadU32(time)) return false;
    // The server time is handed to the application only when one exists.
    if (IAbstractApplication* application = IAbstractApplication::InstancePtr()) application->SetServerTime(time);
    return true;
}

bool CPythonNetworkStream::RecvLoverInfoPacket(CPacketReader& packet) {
    std::string name;
    uint8_t grade = 0;
    if (!packet.Skip(1) || !packet.ReadText(kLoverNameWidth, name) || !packet.ReadU8(grade)) return false;
    // Caps the name at 24 characters, one under the field width.
    if (name.size() > kLoverNameWidth - 1) name.resize(kLoverNameWidth - 1);
    // The window gets the name and the grade as a string, int pair.
    RunGameWindowMethod("BINARY_LoverInfo", BuildArgs({name.c_str(), static_cast<int>(grade)}));
    return true;
}

bool CPythonNetworkStream::RecvLovePointUpdatePacket(CPacketReader& packet) {
    uint8_t point = 0;
    if (!packet.Skip(1) || !packet.ReadU8(point)) return false;
    RunGameWindowMethod("BINARY_UpdateLovePoint", BuildIntArgs(point));
    return true;
}

// --- Another player's equipment ---

bool CPythonNetworkStream::RecvViewEquipPacket(CPacketReader& packet) {
    // One equipment slot as it comes off the wire.
    struct SEntry {
        uint32_t vnum = 0;
        uint8_t count = 0;
        uint32_t sockets[kEquipmentSocketCount] = {};
        uint8_t attributeTypes[kEquipmentAttributeCount] = {};
        int16_t attributeValues[kEquipmentAttributeCount] = {};
    };
    uint32_t vid = 0;
    // The whole packet is parsed before any window call, so a short packet opens no dialog.
    SEntry entries[kEquipmentViewSlots];
    if (!packet.Skip(1) || !packet.ReadU32(vid)) return false;
    for (SEntry& entry : entries) {
        if (!packet.ReadU32(entry.vnum) || !packet.ReadU8(entry.count)) return false;
        for (uint32_t& socket : entry.sockets)
            if (!packet.ReadU32(socket)) return false;
        for (int j = 0; j < kEquipmentAttributeCount; ++j)
            if (!packet.ReadU8(entry.attributeTypes[j]) || !packet.ReadI16(entry.attributeValues[j])) return false;
    }
    const int owner = static_cast<int>(vid);
    // The dialog opens first, then is filled slot by slot. Each call carries the owner's vid. That
    // makes 1 + 11 × (1 + 3 + 7) = 122 window calls per packet.
    RunGameWindowMethod("OpenEquipmentDialog", BuildIntArgs(owner));
    for (int i = 0; i < kEquipmentViewSlots; ++i) {
        const SEntry& entry = entries[i];
        RunGameWindowMethod("SetEquipmentDialogItem",
                            BuildArgs({owner, i, static_cast<int>(entry.vnum), static_cast<int>(entry.count)}));
        for (int j = 0; j < kEquipmentSocketCount; ++j)
            RunGameWindowMethod("SetEquipmentDialogSocket",
                                BuildArgs({owner, i, j, static_cast<int>(entry.sockets[j])}));
        for (int j = 0; j < kEquipmentAttributeCount; ++j)
            RunGameWindowMethod("SetEquipmentDialogAttr",
                                BuildArgs({owner, i, j, static_cast<int>(entry.attributeTypes[j]),
                                           static_cast<int>(entry.attributeValues[j])}));
    }
    return true;
}

// --- Requests ---

bool CPythonNetworkStream::SendTargetInfoLoad(uint32_t vid) {
    // Asks for the information of the character with this vid.
    return SendPacket(*this, CPacketWriter(0x3B).U32(vid), ESequence::With);
}

bool CPythonNetworkStream::SendRequestPetNamePacket(const char* name) {
    // A null name is sent as empty text, padded to the fixed 13-byte field.
    return SendPacket(*this, CPacketWriter(0x93).Text(name ? name : "", kPetNameWidth), ESequence::With);
}

// The running program's file name and the build's version text. A report that does not fit
// the send buffer is not sent at all, its sequence byte included.
bool CPythonNetworkStream::SendClientReportPacket() {
    // The locale test picks both the header and the version text sent with the program name.
    const bool isEurope = IsEuropeLocale() && !IsDornLocale();
    CPacketWriter packet(isEurope ? 0xF1 : 0xFD);
    packet.Text(ReportedProgramName(), kReportTextWidth);
    packet.Text(isEurope ? "1215955205" : "Sun Sep 27 16:08:06 2026", kReportTextWidth);
    return __SendOrLog(packet, "SendClientReportPacket Error");
}
