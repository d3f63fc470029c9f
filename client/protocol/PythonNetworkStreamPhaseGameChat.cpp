// The Game phase's chat, whisper and messenger packets: chat lines, notices, server commands,
// speech bubbles and emoticons; whispers with the renewal markers; the friend and second lists.
// And the requests for chat, whispers, mobile messages and the messenger.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "client/base/LocaleService.h"
#include "client/character/InstanceBase.h"
#include "client/character/PythonCharacterManager.h"
#include "client/character/PythonTextTail.h"
#include "client/features/PythonMessenger.h"
#include "client/features/PythonWhisper.h"
#include "client/protocol/EmpireText.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Locale.h"
#include "engine/base/Log.h"
#include "engine/script/AbstractChat.h"

namespace {

enum : uint8_t {
    CHAT_TYPE_TALKING = 0,
    CHAT_TYPE_NOTICE = 2,
    CHAT_TYPE_PARTY = 3,
    CHAT_TYPE_GUILD = 4,
    CHAT_TYPE_COMMAND = 5,
    CHAT_TYPE_SHOUT = 6,
    CHAT_TYPE_WHISPER = 7,
    CHAT_TYPE_BIG_NOTICE = 8,
    CHAT_TYPE_COUNT = 9,
};

enum : uint8_t {
    WHISPER_TYPE_CHAT = 0,
    WHISPER_TYPE_SYSTEM_MESSAGE = 4,
    WHISPER_TYPE_GM = 5,
    WHISPER_TYPE_SYSTEM = 255,
};

constexpr size_t kNameWidth = 25;
constexpr size_t kMessengerNameWidth = 24;
constexpr size_t kWhisperLineSize = 256;
constexpr size_t kChatSendMaxLength = 512;  // this length and more is not sent
// A whisper text longer than this is dropped by SendWhisperPacket, while one of exactly 254 bytes
// is still sent.
constexpr size_t kWhisperSendMaxLength = 254;
constexpr uint32_t kArabicCodePage = 1256;
// Both markers are searched for anywhere in a received whisper's text; a whisper carrying one is
// never shown, it only adds its sender to the received list or removes them from it.
constexpr const char* kRenewalStart = "|?whisper_renewal>|";
constexpr const char* kRenewalEnd = "|?whisper_renewal<|";

// Chat lines go nowhere while no chat instance exists.
void AppendChat(int type, const char* text) {
    if (IAbstractChat* chat = IAbstractChat::InstancePtr()) chat->AppendChat(type, text);
}

// The wire's text: the rest of the packet up to its first zero byte.
void ReadRestText(CPacketReader& packet, std::string& text) {
    text.assign(reinterpret_cast<const char*>(packet.Current()), packet.Remaining());
    // strlen stops at the first zero byte, and c_str ends with a terminator even when the wire
    // text has none, so 10 bytes with a zero at index 4 keep 4 characters.
    text.resize(std::strlen(text.c_str()));
    // The whole rest is consumed, including any bytes after the zero.
    packet.Skip(packet.Remaining());
}

// The types whose text carries a "name : message" prefix that __RecvChatFromCharacter strips
// before its emoticon check, empire conversion and filtering.
bool IsTalkType(uint8_t type) {
    return type == CHAT_TYPE_TALKING || type == CHAT_TYPE_PARTY || type == CHAT_TYPE_GUILD || type == CHAT_TYPE_SHOUT ||
           type == CHAT_TYPE_WHISPER;
}

// A messenger name: a length byte, then that many bytes. isTooLong tells of a length beyond
// the client's names (nothing more is read).
bool ReadMessengerName(CPacketReader& packet, std::string& name, bool& isTooLong) {
    uint8_t length = 0;
    if (!packet.ReadU8(length)) return false;
    // The flag is set before returning so it always describes this name; when it is true the name
    // bytes stay unread and name keeps its previous contents.
    isTooLong = length > CPythonNetworkStream::kMessengerNameMaxLength;
    if (isTooLong) return true;
    name.assign(length, '\0');
    return packet.ReadBytes(name.data(), length);
}

}  // namespace

// --- Chat ---

size_t CPythonNetworkStream::__ChatMessageOffset(const std::string& text) {
    // The message starts two past the first colon, skipping the colon and the one character after
    // it: in "Bob : hi" the colon is at 4 and the offset is 6. With no colon the whole text is the
    // message, and a colon at the very end is clamped to the size, giving an empty message.
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return 0;
    return std::min(colon + 2, text.size());
}

bool CPythonNetworkStream::RecvChatPacket(CPacketReader& packet) {
    uint8_t type = 0;
    uint32_t vid = 0;
    // Three leading bytes are passed over, then the type, the speaker's vid and one more skipped
    // byte; a short packet fails here.
    if (!packet.Skip(3) || !packet.ReadU8(type) || !packet.ReadU32(vid) || !packet.Skip(1)) return false;
    // An over-long text is logged and the line ignored, yet true is returned so the stream carries
    // on.
    if (packet.Remaining() > kChatTextMaxLength) {
        TraceError("CPythonNetworkStream::RecvChatPacket: a text of %zu bytes [type %u, vid %u]", packet.Remaining(),
                   type, vid);
        return true;
    }
    // Reused: a busy map's talk costs no allocation once the buffer has grown.
    std::string& text = m_chatText;
    ReadRestText(packet, text);

    // Only in a European locale with the Arabic code page, the character right after the first
    // colon becomes byte 0x08 when it is a space; this runs before the type checks, so every later
    // path sees the changed text.
    if (IsEuropeLocale() && GetDefaultCodePage() == kArabicCodePage) {
        const size_t colon = text.find(':');
        if (colon != std::string::npos && colon + 1 < text.size() && text[colon + 1] == ' ') text[colon + 1] = 0x08;
    }
    // Unknown types are read and then ignored.
    if (type >= CHAT_TYPE_COUNT) return true;
    // Commands go to ServerCommand whatever the vid and are never shown as chat.
    if (type == CHAT_TYPE_COMMAND) {
        ServerCommand(text.c_str());
        return true;
    }
    // A line with a speaker leaves here, so a notice that carries a vid is not shown as a tip or
    // big message.
    if (vid != 0) {
        __RecvChatFromCharacter(type, vid, text);
        return true;
    }
    // Notices go on to the chat window below as well.
    if (type == CHAT_TYPE_NOTICE)
        RunGameWindowMethod("BINARY_SetTipMessage", BuildStringArgs(text.c_str()));
    else if (type == CHAT_TYPE_BIG_NOTICE)
        RunGameWindowMethod("BINARY_SetBigMessage", BuildStringArgs(text.c_str()));
    if (type == CHAT_TYPE_SHOUT && m_isChatInsultFilter) {
        // From the first ':' on; a shout without one is left alone.
        const size_t colon = text.find(':');
        // Filtering is in place, from the colon itself to the end of the text.
        if (colon != std::string::npos) FilterInsult(text.data() + colon, static_cast<uint32_t>(text.size() - colon));
    }
    AppendChat(type, text.c_str());
    return true;
}

void CPythonNetworkStream::__RecvChatFromCharacter(uint8_t type, uint32_t vid, std::string& text) {
    // An unknown speaker drops the line completely, including its chat-window copy.
    CInstanceBase* speaker = FindInstance(vid);
    if (!speaker) return;
    size_t offset = 0;
    // Other types keep offset 0, so their speech bubble shows the whole text.
    if (IsTalkType(type)) {
        offset = __ChatMessageOffset(text);
        uint32_t emoticon = 0;
        // An emoticon must equal the whole message after the prefix; a match shows only the
        // emoticon, with no bubble and no chat line.
        if (__FindEmoticon(text.c_str() + offset, emoticon)) {
            speaker->SetEmoticon(static_cast<int32_t>(emoticon));
            return;
        }
        char* message = text.data() + offset;
        const size_t length = text.size() - offset;
        CInstanceBase* main = FindMainInstance();
        // The message part is converted in place only when the mode is on, the main character
        // exists and the speaker is of another empire, so both the bubble and the chat line show
        // the converted text.
        if (m_empireLanguageMode != 0 && main && !speaker->IsSameEmpire(*main)) {
            if (const SEmpireLanguage* language = GetEmpireLanguage(speaker->GetEmpire())) {
                const SEmpireTextTable table{language->upper.data(), language->lower.data(),
                                             language->characters.data(), kConvertTableCharacterBytes};
                ConvertEmpireText(table, message, length);
            }
        }
        // NPC and enemy speech is not filtered.
        if (m_isChatInsultFilter && !speaker->IsNPC() && !speaker->IsEnemy())
            FilterInsult(message, static_cast<uint32_t>(length));
    }
    // Shouts get no speech bubble; every other type, talk or not, gets one starting at the offset.
    if (type != CHAT_TYPE_SHOUT) {
        if (CPythonTextTail* tails = CPythonTextTail::InstancePtr())
            tails->RegisterChatTail(vid, text.c_str() + offset);
    }
    // The chat window gets the full text, name included, and only from player characters.
    if (speaker->IsPC()) AppendChat(type, text.c_str());
}

void CPythonNetworkStream::RegisterEmoticonString(const char* text) {
    // At most kEmoticonMaxCount strings are kept; further ones are logged and dropped, and a null
    // registers an empty string.
    if (m_emoticons.size() >= kEmoticonMaxCount) {
        TraceError("Can't register emoticon string... vector is full (size:%d)", static_cast<int>(m_emoticons.size()));
        return;
    }
    m_emoticons.emplace_back(text ? text : "");
}

bool CPythonNetworkStream::__FindEmoticon(const char* text, uint32_t& index) const {
    // Linear scan in registration order where the first exact match wins, so the index is the
    // registration position and a later duplicate is never found.
    for (size_t i = 0; i < m_emoticons.size(); ++i) {
        if (m_emoticons[i] != text) continue;
        index = static_cast<uint32_t>(i);
        return true;
    }
    return false;
}

// --- Whispers ---

bool CPythonNetworkStream::RecvWhisperPacket(CPacketReader& packet) {
    uint8_t type = 0;
    std::string name;
    // Three skipped bytes, then the type and a fixed 25-byte name field.
    if (!packet.Skip(3) || !packet.ReadU8(type) || !packet.ReadText(kNameWidth, name)) return false;
    if (packet.Remaining() > kWhisperTextMaxLength) {
        TraceError("CPythonNetworkStream::RecvWhisperPacket: a text of %zu bytes [from %s]", packet.Remaining(),
                   name.c_str());
        return true;
    }
    std::string text;
    ReadRestText(packet, text);

    CPythonWhisper* whisper = CPythonWhisper::InstancePtr();
    // The start marker is checked first, so a text carrying both markers only adds the name.
    if (text.find(kRenewalStart) != std::string::npos) {
        if (whisper) whisper->AddName(name, CPythonWhisper::LIST_RECEIVED);
        return true;
    }
    if (text.find(kRenewalEnd) != std::string::npos) {
        if (whisper) whisper->RemoveName(name, CPythonWhisper::LIST_RECEIVED);
        return true;
    }
    if (type == WHISPER_TYPE_CHAT || type == WHISPER_TYPE_GM) {
        char line[kWhisperLineSize];
        // For name "Bob" and text "hello" the line is "Bob : hello"; the unformatted name also
        // goes to the script separately.
        std::snprintf(line, sizeof line, "%s : %s", name.c_str(), text.c_str());
        RunGameWindowMethod("OnRecvWhisper", BuildArgs({type, name, line}));
    } else if (type == WHISPER_TYPE_SYSTEM_MESSAGE || type == WHISPER_TYPE_SYSTEM) {
        RunGameWindowMethod("OnRecvWhisperSystemMessage", BuildArgs({type, name, text}));
    } else {
        RunGameWindowMethod("OnRecvWhisperError", BuildArgs({type, name, text}));
    }
    return true;
}

// --- Messenger ---

bool CPythonNetworkStream::RecvMessengerPacket(CPacketReader& packet) {
    uint8_t subHeader = 0;
    if (!packet.Skip(3) || !packet.ReadU8(subHeader)) return false;
    CPythonMessenger* messenger = CPythonMessenger::InstancePtr();
    bool isTooLong = false;
    std::string name;

    // Sub-headers 0 and 3 carry whole lists of entries, each a state byte followed by a
    // length-prefixed name, up to the end of the packet; 0 feeds the group-two calls and 3 the
    // friend calls.
    if (subHeader == 0 || subHeader == 3) {
        // The whole list is read before anything changes.
        std::vector<std::pair<uint8_t, std::string>> entries;
        while (packet.Remaining() > 0) {
            uint8_t state = 0;
            // A truncated entry fails the whole packet.
            if (!packet.ReadU8(state) || !ReadMessengerName(packet, name, isTooLong)) return false;
            // One over-long name stops the loop, and the whole list is then discarded, including
            // entries read before it.
            if (isTooLong) break;
            entries.emplace_back(state, name);
        }
        if (isTooLong) {
            TraceError("CPythonNetworkStream::RecvMessengerPacket: a name over %zu bytes [list %u]",
                       kMessengerNameMaxLength, subHeader);
            return true;
        }
        if (!messenger) return true;
        for (const auto& [state, entryName] : entries) {
            // Bit 0 of the state means online; bit 1 only matters in the friend list, where it
            // calls SetMobile with 1, and a clear bit does not call SetMobile at all.
            const bool isOnline = (state & 1) != 0;
            if (subHeader == 0) {
                if (isOnline)
                    messenger->OnGroupTwoLogin(entryName.c_str());
                else
                    messenger->OnGroupTwoLogout(entryName.c_str());
                continue;
            }
            if (isOnline)
                messenger->OnFriendLogin(entryName.c_str());
            else
                messenger->OnFriendLogout(entryName.c_str());
            if (state & 2) messenger->SetMobile(entryName.c_str(), 1);
        }
        return true;
    }

    // Single-name sub-headers: 1 and 2 are group-two login and logout, 4 and 5 friend login and
    // logout, and 7 reads a mobile byte before the name; any other value is ignored with true and
    // nothing more is read.
    uint8_t mobile = 0;
    switch (subHeader) {
        case 1:
        case 2:
        case 4:
        case 5:
            break;
        case 7:
            if (!packet.ReadU8(mobile)) return false;
            break;
        default:
            return true;
    }
    if (!ReadMessengerName(packet, name, isTooLong)) return false;
    if (isTooLong) {
        TraceError("CPythonNetworkStream::RecvMessengerPacket: a name over %zu bytes [sub-header %u]",
                   kMessengerNameMaxLength, subHeader);
        return true;
    }
    if (!messenger) return true;
    switch (subHeader) {
        case 1:
            messenger->OnGroupTwoLogin(name.c_str());
            // Logins also refresh the target board shown for that name; logouts do not.
            __RefreshTargetBoardByName(name.c_str());
            break;
        case 2:
            messenger->OnGroupTwoLogout(name.c_str());
            break;
        case 4:
            messenger->OnFriendLogin(name.c_str());
            __RefreshTargetBoardByName(name.c_str());
            break;
        case 5:
            messenger->OnFriendLogout(name.c_str());
            break;
        default:
            // Only sub-header 7 reaches this default, with the mobile byte it read.
            messenger->SetMobile(name.c_str(), mobile);
            break;
    }
    return true;
}

// --- Requests ---

bool CPythonNetworkStream::SendChatPacket(const char* text, uint8_t type) {
    const size_t length = text ? std::strlen(text) : 0;
    // Null, empty and 512-byte-or-longer texts are dropped silently with true, so callers cannot
    // tell they were not sent.
    if (length == 0 || length >= kChatSendMaxLength) return true;
    std::string_view sent(text, length);
    // A "/" command longer than the slash is remembered; a lone "/" resends the remembered
    // command, or is sent as is when none exists. The view then points into m_lastChatCommand,
    // which outlives the write below.
    if (text[0] == '/') {
        if (length > 1)
            m_lastChatCommand = text;
        else if (!m_lastChatCommand.empty())
            sent = m_lastChatCommand;
    }
    CPacketWriter chat(0xE7);
    // The size field counts the whole packet: header, two size bytes, type, text and terminator,
    // that is 5 plus the length, so "hello" gives 10.
    chat.U16(static_cast<uint16_t>(sent.size() + 5)).U8(type).Bytes(sent.data(), sent.size()).U8(0);
    return SendPacket(*this, chat, ESequence::With);
}

bool CPythonNetworkStream::SendWhisperPacket(const char* name, const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    // An over-long text is dropped with true, while an empty text is still sent.
    if (length > kWhisperSendMaxLength) return true;
    CPacketWriter whisper(0x13);
    // Header, two size bytes, the 25-byte name, the text and a terminator make 29 plus the length,
    // so "hi" gives 31.
    whisper.U16(static_cast<uint16_t>(length + 29)).Text(name ? name : "", kNameWidth).Bytes(text, length).U8(0);
    return SendPacket(*this, whisper, ESequence::With);
}

bool CPythonNetworkStream::SendMobileMessagePacket(const char* name, const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    // The size field counts the whole packet in 16 bits.
    if (length + 29 > UINT16_MAX) {
        TraceError("CPythonNetworkStream::SendMobileMessagePacket: a text of %zu bytes is too long", length);
        // Unlike chat and whisper requests, an oversize text is refused with false.
        return false;
    }
    CPacketWriter message(0x6B);
    message.U16(static_cast<uint16_t>(length + 29)).Text(name ? name : "", kNameWidth).Bytes(text, length).U8(0);
    if (SendPacket(*this, message, ESequence::With)) return true;
    TraceError("CPythonNetworkStream::SendMobileMessagePacket: a text of %zu bytes does not fit the send buffer",
               length);
    return false;
}

bool CPythonNetworkStream::SendMessengerAddByVIDPacket(uint32_t vid) {
    // Sub-type 0 asks to add by vid.
    return SendPacket(*this, CPacketWriter(0x43).U8(0).U32(vid), ESequence::With);
}

bool CPythonNetworkStream::SendMessengerAddByNamePacket(const char* name) {
    const char* safeName = name ? name : "";
    // Sub-type 1 asks to add by a name in a 24-byte field; the trace runs only after a successful
    // send.
    if (!SendPacket(*this, CPacketWriter(0x43).U8(1).Text(safeName, kMessengerNameWidth), ESequence::With))
        return false;
    TraceFormat(" SendMessengerAddByNamePacket : %s\n", safeName);
    return true;
}

bool CPythonNetworkStream::SendMessengerRemovePacket(const char* key, const char* name) {
    CPacketWriter remove(0x43);
    // Sub-type 2 removes by key, a different argument from the name used for the board refresh.
    remove.U8(2).Text(key ? key : "", kMessengerNameWidth);
    // The board for the name is refreshed before the send, whatever the send's result.
    __RefreshTargetBoardByName(name);
    return SendPacket(*this, remove, ESequence::With);
}
