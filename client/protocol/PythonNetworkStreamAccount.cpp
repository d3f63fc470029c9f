// The account on the game stream: login id and password, the requests of the Login, Select and
// Loading phases, the account slots as the scripts read them, and the two locale loaders.
#include <cstdio>

#include "client/protocol/ClientKey.h"
#include "client/protocol/ProtocolHeaders.h"
#include "client/protocol/PythonNetworkStream.h"
#include "client/protocol/SecureWipe.h"
#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/MemoryTextFileLoader.h"
#include "engine/base/VaskPackManager.h"

namespace {

// Widths of the text fields of the client's requests (the last byte always zero).
constexpr size_t kLoginIDWidth = 31;
constexpr size_t kPasswordWidth = 17;
constexpr size_t kCharacterNameWidth = 25;
constexpr size_t kDeleteTextWidth = 8;

std::string g_fieldMusicFileName;
float g_fieldMusicVolume = 0.0f;

}  // namespace

// --- Login information ---

void CPythonNetworkStream::SetLoginInfo(const char* id, const char* password) {
    // A null id or password is stored as an empty string. SecureWipe runs on the old password
    // before the new one is assigned, and m_loginID is simply overwritten.
    m_loginID = id ? id : "";
    SecureWipe(m_password);
    m_password = password ? password : "";
}

// Only the password is wiped here. m_loginID keeps its value, so the id stays readable after the
// password is cleared.
void CPythonNetworkStream::ClearLoginInfo() { SecureWipe(m_password); }

// --- Requests ---

bool CPythonNetworkStream::SendLoginPacket(const char* id, const char* password) {
    // A password leaves only enciphered: on a plain session the login is refused and the
    // connection closed at the end of the frame, as on a remote close.
    if (!IsCipherActive()) {
        TraceError("CPythonNetworkStream::SendLoginPacket: the session is not enciphered, login refused");
        RefuseFrame();
        return false;
    }
    // The reservation is 1 + 31 + 17 = 49 bytes: the two fixed-width text fields plus one more
    // byte.
    CPacketWriter packet(HEADER_CG_LOGIN);
    packet.Reserve(1 + kLoginIDWidth + kPasswordWidth);
    packet.Text(id ? id : "", kLoginIDWidth).Text(password ? password : "", kPasswordWidth);
    const bool queued = SendPacket(*this, packet, ESequence::With);
    // The packet holding the password is wiped whether SendPacket queued it or not. Both the
    // success path and the failure path pass through this line.
    packet.Wipe();
    if (!queued) Tracen("SendLogin Error");
    return queued;
}

// This is the key login. It sends no password, only the id, m_loginKey and each word of
// GetClientKey in order. Unlike SendLoginPacket, it flushes the send buffer at once instead of
// leaving the packet queued.
bool CPythonNetworkStream::SendLoginPacketNew(const char* id) {
    CPacketWriter packet(HEADER_CG_LOGIN_KEY);
    packet.Text(id ? id : "", kLoginIDWidth).U32(m_loginKey);
    for (uint32_t word : GetClientKey()) packet.U32(word);
    if (!SendPacket(*this, packet, ESequence::With)) {
        Tracen("SendLogin Error");
        return false;
    }
    FlushSendBuffer();
    return true;
}

// The empire is narrowed to one byte, so only values up to 255 are sent intact. m_empireID changes
// only when the packet was queued, so a failed send keeps the previous empire.
bool CPythonNetworkStream::SendSelectEmpirePacket(uint32_t empire) {
    if (!SendPacket(*this, CPacketWriter(HEADER_CG_EMPIRE).U8(static_cast<uint8_t>(empire)), ESequence::With)) {
        Tracen("SendSelectEmpirePacket - Error");
        return false;
    }
    m_empireID = empire;
    return true;
}

bool CPythonNetworkStream::SendSelectCharacterPacket(uint32_t slot) {
    // The slot goes out as a single byte, like the slot of every request below.
    if (!SendPacket(*this, CPacketWriter(HEADER_CG_CHARACTER_SELECT).U8(static_cast<uint8_t>(slot)), ESequence::With)) {
        Tracen("SendSelectCharacterPacket - Error");
        return false;
    }
    return true;
}

bool CPythonNetworkStream::SendCreateCharacterPacket(uint32_t slot, const char* name, uint32_t race,
                                                     const std::array<uint8_t, 5>& values) {
    CPacketWriter packet(HEADER_CG_CHARACTER_CREATE);
    // The race is masked to its low byte and then written as 16 bits. For example, race 0x105 goes
    // out as 0x0005. The five values follow as raw bytes in array order.
    packet.U8(static_cast<uint8_t>(slot)).Text(name ? name : "", kCharacterNameWidth).U16(race & 0xFF);
    packet.Bytes(values.data(), values.size());
    if (!SendPacket(*this, packet, ESequence::With)) {
        Tracen("Failed to SendCreateCharacterPacket");
        return false;
    }
    return true;
}

bool CPythonNetworkStream::SendDestroyCharacterPacket(uint32_t slot, const char* text) {
    CPacketWriter packet(HEADER_CG_CHARACTER_DELETE);
    packet.U8(static_cast<uint8_t>(slot)).Text(text ? text : "", kDeleteTextWidth);
    if (!SendPacket(*this, packet, ESequence::With)) {
        Tracen("SendDestroyCharacterPacket");
        return false;
    }
    return true;
}

bool CPythonNetworkStream::SendChangeNamePacket(uint32_t slot, const char* name) {
    CPacketWriter packet(HEADER_CG_CHANGE_NAME);
    packet.U8(static_cast<uint8_t>(slot)).Text(name ? name : "", kCharacterNameWidth);
    if (!SendPacket(*this, packet, ESequence::With)) {
        Tracen("Failed to SendChangeNamePacket");
        return false;
    }
    return true;
}

bool CPythonNetworkStream::SendEnterGamePacket() {
    // Entering the game carries no payload after the header. Like the key login, it flushes right
    // away.
    if (!SendPacket(*this, CPacketWriter(HEADER_CG_ENTERGAME), ESequence::With)) {
        Tracen("Send EnterFrontGamePacket");
        return false;
    }
    FlushSendBuffer();
    return true;
}

// --- Account slots ---

void CPythonNetworkStream::ClearAccountSlots() {
    // Every slot is reset to a default-constructed SAccountSlot, clearing its names as well as its
    // numbers.
    for (SAccountSlot& slot : m_accountSlots) slot = SAccountSlot{};
}

uint32_t CPythonNetworkStream::GetAccountCharacterSlotDataInteger(uint32_t slot, uint32_t type) const {
    // An out-of-range slot returns 0, the same as an unknown type. A caller cannot tell either
    // case apart from a real stored zero.
    if (slot >= kAccountSlotCount) return 0;
    const SAccountSlot& record = m_accountSlots[slot];
    switch (type) {
        case ACCOUNT_CHARACTER_SLOT_ID:
            return record.id;
        case ACCOUNT_CHARACTER_SLOT_RACE:
            return record.race;
        case ACCOUNT_CHARACTER_SLOT_LEVEL:
            return record.level;
        case ACCOUNT_CHARACTER_SLOT_STR:
            return record.strength;
        case ACCOUNT_CHARACTER_SLOT_DEX:
            return record.dexterity;
        case ACCOUNT_CHARACTER_SLOT_HTH:
            return record.vitality;
        case ACCOUNT_CHARACTER_SLOT_INT:
            return record.intelligence;
        case ACCOUNT_CHARACTER_SLOT_PLAYTIME:
            return record.playTime;
        case ACCOUNT_CHARACTER_SLOT_FORM:
            return record.form;
        case ACCOUNT_CHARACTER_SLOT_ADDR:
            return record.address;
        case ACCOUNT_CHARACTER_SLOT_PORT:
            return record.port;
        case ACCOUNT_CHARACTER_SLOT_GUILD_ID:
            return record.guildID;
        case ACCOUNT_CHARACTER_SLOT_CHANGE_NAME_FLAG:
            return record.changeNameFlag;
        case ACCOUNT_CHARACTER_SLOT_HAIR:
            return record.hair;
        case ACCOUNT_CHARACTER_SLOT_SASH:
            return record.sash;
        default:
            return 0;
    }
}

const char* CPythonNetworkStream::GetAccountCharacterSlotDataString(uint32_t slot, uint32_t type) const {
    static char s_address[16];
    if (slot >= kAccountSlotCount) return "";
    const SAccountSlot& record = m_accountSlots[slot];
    switch (type) {
        case ACCOUNT_CHARACTER_SLOT_NAME:
            // The pointer points into the slot's own string. It stays valid only while that slot
            // is unchanged; ClearAccountSlots, for example, replaces it.
            return record.name.c_str();
        case ACCOUNT_CHARACTER_SLOT_GUILD_NAME:
            return record.guildName.c_str();
        case ACCOUNT_CHARACTER_SLOT_ADDR: {
            const uint32_t address = record.address;
            std::snprintf(s_address, sizeof s_address, "%u.%u.%u.%u", address & 0xFF, (address >> 8) & 0xFF,
                          (address >> 16) & 0xFF, address >> 24);
            return s_address;
        }
        default:
            return "";
    }
}

// --- Field music ---

const std::string& CPythonNetworkStream::GetFieldMusicFileName() { return g_fieldMusicFileName; }

// The music name and volume are namespace-scope variables, not members. Every stream instance
// reads and writes the same pair.
float CPythonNetworkStream::GetFieldMusicVolume() { return g_fieldMusicVolume; }

// This overload changes only the name. The volume keeps whatever the two-argument form last set,
// or 0.0 if it was never set.
void CPythonNetworkStream::SetFieldMusic(const std::string& fileName) { g_fieldMusicFileName = fileName; }

void CPythonNetworkStream::SetFieldMusic(const std::string& fileName, float volume) {
    g_fieldMusicFileName = fileName;
    g_fieldMusicVolume = volume;
}

// --- Locale loaders ---

bool CPythonNetworkStream::LoadInsultList(const char* fileName) {
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    CMappedFile file;
    const void* data = nullptr;
    // A null name, a missing pack manager or a failed lookup returns false before the checker is
    // touched. In each case the current insult list stays as it was.
    if (!fileName || !packs || !packs->Get(file, fileName, &data)) return false;
    CMemoryTextFileLoader lines;
    lines.Bind(file.Size(), data);
    // The checker is cleared first, so loading replaces the list instead of adding to it. Each
    // line of the file becomes one entry.
    m_insultChecker.Clear();
    for (size_t i = 0; i < lines.GetLineCount(); ++i) m_insultChecker.AppendInsult(lines.GetLineString(i));
    return true;
}

bool CPythonNetworkStream::LoadConvertTable(uint32_t empire, const char* fileName) {
    // Empires are counted from 1: empire 1 uses index 0. Empire 0 and any number past the table's
    // size are rejected.
    if (empire < 1 || empire > m_empireLanguages.size()) return false;
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    CMappedFile file;
    const void* data = nullptr;
    if (!fileName || !packs || !packs->Get(file, fileName, &data)) return false;
    // A file shorter than kConvertTableFileSize is rejected before anything is copied, so the
    // empire's table is left unchanged. The reads that follow take the upper table, then the lower
    // table, then kConvertTableCharacterBytes of characters, in that fixed order.
    if (file.Size() < kConvertTableFileSize) return false;
    CByteReader reader(static_cast<const uint8_t*>(data), file.Size());
    SEmpireLanguage& language = m_empireLanguages[empire - 1];
    reader.ReadBytes(language.upper.data(), language.upper.size());
    reader.ReadBytes(language.lower.data(), language.lower.size());
    reader.ReadBytes(language.characters.data(), kConvertTableCharacterBytes);
    return true;
}

const CPythonNetworkStream::SEmpireLanguage* CPythonNetworkStream::GetEmpireLanguage(uint32_t empire) const {
    // This uses the same 1-based mapping as LoadConvertTable. An out-of-range empire gives nullptr
    // rather than a reference.
    if (empire < 1 || empire > m_empireLanguages.size()) return nullptr;
    return &m_empireLanguages[empire - 1];
}
