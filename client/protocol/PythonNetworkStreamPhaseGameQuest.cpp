// The Game phase's quest packets (the quest list, the event scripts of quest dialogs, the
// confirmation question) and the quest requests: the answer to a quest dialog's question, the
// click on a quest button, the typed text and the confirmation's answer.
#include <string>

#include "client/features/PythonEventManager.h"
#include "client/features/PythonQuest.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"

namespace {

// The fields of a quest information packet that its flags select, in their wire order.
enum : uint8_t {
    // Each flag is one bit, and a field is on the wire only when its bit is set, read in the order
    // listed. Flags 0x0A, for example, carry a 31-byte title and then a 4-byte clock value, and
    // nothing else.
    QUEST_SEND_IS_BEGIN = 0x01,
    QUEST_SEND_TITLE = 0x02,
    QUEST_SEND_CLOCK_NAME = 0x04,
    QUEST_SEND_CLOCK_VALUE = 0x08,
    QUEST_SEND_COUNTER_NAME = 0x10,
    QUEST_SEND_COUNTER_VALUE = 0x20,
    QUEST_SEND_ICON_FILE = 0x40,
};

// Each width is the fixed number of bytes a text takes in its packet. The kept text is at most
// width - 1 characters, so a title keeps at most 30.
constexpr size_t kQuestTitleWidth = 31;
constexpr size_t kQuestClockNameWidth = 17;
constexpr size_t kQuestCounterNameWidth = 17;
constexpr size_t kQuestIconFileWidth = 25;
constexpr size_t kQuestConfirmTextWidth = 65;
constexpr size_t kQuestInputTextWidth = 65;
// The script head is the header byte, the 2-byte size, the skin byte and 2 skipped bytes, so a
// stated size below 6 cannot hold even the head.
constexpr size_t kScriptHeadSize = 6;
constexpr int kQuestWindowLineCount = 30;
// A script whose whole text is this marker closes every quest window instead of opening one.
constexpr const char* kDestroyAllQuestWindows = "[DESTROY_ALL]";

// A text field when its flag is set: at most width - 1 characters.
bool ReadFlaggedText(CPacketReader& packet, uint8_t flags, uint8_t flag, size_t width, std::string& text) {
    // An unset flag reads nothing and succeeds, leaving the text as the caller gave it.
    if (!(flags & flag)) return true;
    if (!packet.ReadText(width, text)) return false;
    // The cut keeps the width - 1 rule whatever the reader returned; a 17-byte clock name, for
    // example, keeps at most 16 characters.
    if (text.size() > width - 1) text.resize(width - 1);
    return true;
}

// With its flag unset the value is not read and keeps the caller's starting value.
bool ReadFlaggedValue(CPacketReader& packet, uint8_t flags, uint8_t flag, int32_t& value) {
    return !(flags & flag) || packet.ReadI32(value);
}

}  // namespace

// The fields are read inside the framed packet: a packet whose flags ask for more than its
// stated size holds is refused, and bytes past the selected fields are left unread.
bool CPythonNetworkStream::RecvQuestInfoPacket(CPacketReader& packet) {
    uint16_t index = 0;
    uint8_t flags = 0, isBegin = 0;
    CPythonQuest::SQuestRecord record;
    int32_t clockValue = 0, counterValue = 0;
    // The three bytes before the quest index are skipped unread.
    if (!packet.Skip(3) || !packet.ReadU16(index) || !packet.ReadU8(flags)) {
        Tracen("Recv Quest Info Packet Error #1");
        return false;
    }
    // The reads follow the wire's flag order. Any failed read refuses the whole packet before the
    // quest list has been touched.
    if (((flags & QUEST_SEND_IS_BEGIN) && !packet.ReadU8(isBegin)) ||
        !ReadFlaggedText(packet, flags, QUEST_SEND_TITLE, kQuestTitleWidth, record.title) ||
        !ReadFlaggedText(packet, flags, QUEST_SEND_CLOCK_NAME, kQuestClockNameWidth, record.clockName) ||
        !ReadFlaggedValue(packet, flags, QUEST_SEND_CLOCK_VALUE, clockValue) ||
        !ReadFlaggedText(packet, flags, QUEST_SEND_COUNTER_NAME, kQuestCounterNameWidth, record.counterName) ||
        !ReadFlaggedValue(packet, flags, QUEST_SEND_COUNTER_VALUE, counterValue) ||
        !ReadFlaggedText(packet, flags, QUEST_SEND_ICON_FILE, kQuestIconFileWidth, record.iconFileName)) {
        Tracen("Recv Quest Info Packet Error #2");
        return false;
    }

    // Without a quest store the packet is still accepted and the quest window is still refreshed.
    if (CPythonQuest* quests = CPythonQuest::InstancePtr()) {
        const int questIndex = index;
        // The is-begin flag picks the case. Set with a zero byte, it deletes the quest. When
        // absent, the named fields of an existing or newly made quest are updated. Set with a
        // non-zero byte, it registers the whole record as read.
        if ((flags & QUEST_SEND_IS_BEGIN) && !isBegin) {
            quests->DeleteQuestInstance(questIndex);
        } else if (!(flags & QUEST_SEND_IS_BEGIN)) {
            if (!quests->IsQuest(questIndex)) quests->MakeQuest(questIndex);
            // An empty text, whether its field was absent or sent empty, leaves the stored text as
            // it was.
            if (!record.title.empty()) quests->SetQuestTitle(questIndex, record.title.c_str());
            if (!record.clockName.empty()) quests->SetQuestClockName(questIndex, record.clockName.c_str());
            if (!record.counterName.empty()) quests->SetQuestCounterName(questIndex, record.counterName.c_str());
            if (!record.iconFileName.empty()) quests->SetQuestIconFileName(questIndex, record.iconFileName.c_str());
            // The values go by their flags rather than by zero, so a sent value of 0 is applied.
            if (flags & QUEST_SEND_CLOCK_VALUE) quests->SetQuestClockValue(questIndex, clockValue);
            if (flags & QUEST_SEND_COUNTER_VALUE) quests->SetQuestCounterValue(questIndex, counterValue);
        } else {
            // Fields whose flags were unset go into the registered record as empty texts and zero
            // values.
            record.index = questIndex;
            record.clockValue = clockValue;
            record.counterValue = counterValue;
            quests->RegisterQuestContent(record);
        }
    }
    RunGameWindowMethod("RefreshQuest", BuildEmptyArgs());
    return true;
}

bool CPythonNetworkStream::RecvScriptPacket(CPacketReader& packet) {
    uint16_t size = 0;
    uint8_t skin = 0;
    if (!packet.Skip(1) || !packet.ReadU16(size)) {
        TraceError("RecvScriptPacket_RecvError");
        return false;
    }
    if (size < kScriptHeadSize) {
        TraceError("RecvScriptPacket_SizeError");
        return false;
    }
    if (!packet.ReadU8(skin) || !packet.Skip(2)) {
        TraceError("RecvScriptPacket_RecvError");
        return false;
    }
    // The framed packet holds exactly the stated size: the text is the rest.
    m_scriptText.resize(packet.Remaining());
    if (!packet.ReadBytes(m_scriptText.data(), m_scriptText.size())) return false;
    // The text ends at its first zero byte, as a terminated string would.
    m_scriptText.resize(m_scriptText.find('\0') == std::string::npos ? m_scriptText.size() : m_scriptText.find('\0'));
    // The marker is compared after the zero-byte cut, so padding after its terminator still
    // matches.
    if (m_scriptText == kDestroyAllQuestWindows) {
        HideAllQuestWindow();
        return true;
    }
    CPythonEventManager* events = CPythonEventManager::InstancePtr();
    // A missing event manager, or a script that fails to register (-1), drops the script but still
    // accepts the packet.
    if (!events) return true;
    const int eventSet = events->RegisterEventSetFromString(m_scriptText);
    if (eventSet == -1) return true;
    // The visible line count is set on the event set before the window opens with it.
    events->SetVisibleLineCount(eventSet, kQuestWindowLineCount);
    OpenQuestWindow(skin, eventSet);
    return true;
}

bool CPythonNetworkStream::RecvQuestConfirmPacket(CPacketReader& packet) {
    std::string text;
    uint32_t value = 0, requester = 0;
    // After one skipped header byte come a 65-byte text, then the value and the requester as
    // unsigned 32-bit numbers, which reach the script as ints.
    if (!packet.Skip(1) || !packet.ReadText(kQuestConfirmTextWidth, text) || !packet.ReadU32(value) ||
        !packet.ReadU32(requester)) {
        Tracen("RecvQuestConfirmPacket Error");
        return false;
    }
    if (text.size() > kQuestConfirmTextWidth - 1) text.resize(kQuestConfirmTextWidth - 1);
    RunGameWindowMethod("BINARY_OnQuestConfirm",
                        BuildArgs({text.c_str(), static_cast<int>(value), static_cast<int>(requester)}));
    return true;
}

bool CPythonNetworkStream::SendScriptAnswerPacket(uint8_t answer) {
    return __SendOrLog(CPacketWriter(0x1D).U8(answer), "Send Script Answer Packet Error");
}

bool CPythonNetworkStream::SendScriptButtonPacket(uint32_t buttonID) {
    return __SendOrLog(CPacketWriter(0x42).U32(buttonID), "Send Script Button Packet Error");
}

bool CPythonNetworkStream::SendQuestInputStringPacket(const char* text) {
    // A null text is sent as an empty one, written with the fixed 65-byte width.
    return __SendOrLog(CPacketWriter(0x1E).Text(text ? text : "", kQuestInputTextWidth),
                       "SendQuestInputStringPacket Error");
}

bool CPythonNetworkStream::SendQuestConfirmPacket(uint8_t answer, uint32_t requesterPID) {
    if (!__SendOrLog(CPacketWriter(0x1F).U8(answer).U32(requesterPID), "SendQuestConfirmPacket Error")) return false;
    TracenFormat(" SendQuestConfirmPacket : %d, %d", answer, static_cast<int>(requesterPID));
    return true;
}

void CPythonNetworkStream::ToggleGameDebugInfo() { RunGameWindowMethod("ToggleDebugInfo", BuildEmptyArgs()); }
