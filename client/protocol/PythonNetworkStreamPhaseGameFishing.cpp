// The Game phase's fishing (the characters' fishing motions and the catch notices) and the mini
// games (the fish box and attendance), with their requests.
#include "client/character/InstanceBase.h"
#include "client/player/PythonPlayer.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"
#include "world/actor/ItemManager.h"

namespace {

// Fishing subheaders. NOTIFY carries an item vnum in the value field; every other one carries the
// VID of the character that fishes.
enum : uint8_t {
    FISHING_START = 0,
    FISHING_STOP = 1,
    FISHING_REACT = 2,
    FISHING_SUCCESS = 3,
    FISHING_FAIL = 4,
    FISHING_NOTIFY = 5,
};

// Fish event subheaders; each maps to one game window method in RecvFishEventPacket.
enum : uint8_t {
    FISH_EVENT_USE = 0,
    FISH_EVENT_ADD = 1,
    FISH_EVENT_REWARD = 2,
    FISH_EVENT_EVENT = 3,
};

// Subheader bytes of the fish box request; USE is followed by a byte and a 16-bit value, ADD by
// one shape byte.
enum : uint8_t { FISH_BOX_USE = 0, FISH_BOX_ADD = 1 };

// Item type that makes a caught item count as a fish (flag 1) for the window.
constexpr uint8_t kFishItemType = 12;
constexpr float kFishingDirectionUnit = 5.0f;  // degrees per direction step
// Bytes before the rewards: header 1, size 2, event 1 and three data bytes, so 7, as the
// static_assert checks.
constexpr size_t kAttendanceHeadSize = 7;
// One reward: a day byte plus two 32-bit values, 1 + 4 + 4 = 9 bytes.
constexpr size_t kAttendanceRewardSize = 9;
constexpr int kAttendanceDataCount = 3;

}  // namespace

// All fields are read before dispatch, so a short packet fails whatever its subheader. NOTIFY is
// handled before the instance lookup because its value is a vnum, not a VID.
bool CPythonNetworkStream::RecvFishing(CPacketReader& packet) {
    uint8_t subHeader = 0, direction = 0;
    uint32_t value = 0;
    if (!packet.Skip(1) || !packet.ReadU8(subHeader) || !packet.ReadU32(value) || !packet.ReadU8(direction))
        return false;
    if (subHeader == FISHING_NOTIFY) {
        __RecvFishingNotify(value);
        return true;
    }
    CInstanceBase* instance = FindInstance(value);
    // A VID with no known character is consumed and ignored.
    if (!instance) return true;
    switch (subHeader) {
        case FISHING_START:
            // The byte counts 5-degree steps: direction 18 starts fishing facing 90 degrees.
            instance->StartFishing(static_cast<float>(direction) * kFishingDirectionUnit);
            break;
        case FISHING_STOP:
            // STOP and REACT act only on a character that is fishing; SUCCESS and FAIL run in any
            // state.
            if (instance->IsFishing()) instance->StopFishing();
            break;
        case FISHING_REACT:
            if (!instance->IsFishing()) break;
            instance->SetFishEmoticon();
            instance->ReactFishing();
            break;
        case FISHING_SUCCESS:
            instance->CatchSuccess();
            break;
        case FISHING_FAIL:
            instance->CatchFail();
            // Only the main character's failure is shown in the game window.
            if (instance == FindMainInstance()) RunGameWindowMethod("OnFishingFailure", BuildEmptyArgs());
            break;
        default:
            break;
    }
    return true;
}

// The catch of the main character: an unknown one (vnum 0), a fish or another item.
void CPythonNetworkStream::__RecvFishingNotify(uint32_t vnum) {
    if (vnum == 0) {
        RunGameWindowMethod("OnFishingNotifyUnknown", BuildEmptyArgs());
        return;
    }
    CItemManager* items = CItemManager::InstancePtr();
    CItemData* item = nullptr;
    // Without the item manager, or with a vnum it does not know, nothing is shown.
    if (!items || !items->GetItemDataPointer(vnum, &item)) return;
    CInstanceBase* main = FindMainInstance();
    if (!main) return;
    const int isFish = item->GetType() == kFishItemType ? 1 : 0;
    // While the main character still fishes the window gets OnFishingNotify, otherwise
    // OnFishingSuccess; both receive the fish flag (1 or 0) and the item name.
    RunGameWindowMethod(main->IsFishing() ? "OnFishingNotify" : "OnFishingSuccess",
                        BuildIntStringArgs(isFish, item->GetName()));
}

bool CPythonNetworkStream::RecvFishEventPacket(CPacketReader& packet) {
    uint8_t subHeader = 0;
    uint32_t first = 0, second = 0;
    if (!packet.Skip(1) || !packet.ReadU8(subHeader) || !packet.ReadU32(first) || !packet.ReadU32(second)) return false;
    const int a = static_cast<int>(first), b = static_cast<int>(second);
    switch (subHeader) {
        case FISH_EVENT_USE:
            RunGameWindowMethod("MiniGameFishUse", BuildIntArgs(a, b));
            break;
        case FISH_EVENT_ADD:
            RunGameWindowMethod("MiniGameFishAdd", BuildIntArgs(a, b));
            break;
        case FISH_EVENT_REWARD:
            // REWARD passes only the first value.
            RunGameWindowMethod("MiniGameFishReward", BuildIntArgs(a));
            break;
        case FISH_EVENT_EVENT:
            RunGameWindowMethod("MiniGameFishEvent", BuildIntArgs(a, b));
            break;
        default:
            break;
    }
    return true;
}

bool CPythonNetworkStream::RecvAttendanceDataPacket(CPacketReader& packet) {
    uint8_t a = 0, b = 0;
    if (!packet.Skip(1) || !packet.ReadU8(a) || !packet.ReadU8(b)) return false;
    RunGameWindowMethod("MiniGameAttendanceSetData", BuildIntArgs(a, b));
    return true;
}

// The rewards fill the packet after its head: a size that leaves part of a reward is refused
// before anything changes.
bool CPythonNetworkStream::RecvAttendanceEventPacket(CPacketReader& packet) {
    uint16_t size = 0;
    uint8_t event = 0;
    uint8_t data[kAttendanceDataCount] = {};
    // The head and its three data bytes are read before the reward check, but nothing is applied
    // until that check passes.
    if (!packet.Skip(1) || !packet.ReadU16(size) || !packet.ReadU8(event) || !packet.ReadBytes(data, sizeof data))
        return false;
    // What follows the head must be whole rewards: 27 bytes give 3 rewards, 20 bytes are refused.
    // The size field is only printed, never compared with what is left.
    if (packet.Remaining() % kAttendanceRewardSize != 0) {
        TraceError("CPythonNetworkStream::RecvAttendanceEventPacket: part of a reward [size %u]", size);
        return false;
    }
    static_assert(kAttendanceHeadSize == 1 + 2 + 1 + kAttendanceDataCount);
    CPythonPlayer* player = CPythonPlayer::InstancePtr();
    // Rewards are read even without a player object, so the whole packet is consumed either way.
    while (packet.Remaining() > 0) {
        uint8_t day = 0;
        uint32_t vnum = 0, count = 0;
        if (!packet.ReadU8(day) || !packet.ReadU32(vnum) || !packet.ReadU32(count)) return false;
        if (player) player->SetAttendanceReward(day, vnum, count);
    }
    // The window gets the event first, then each data byte with its index counted from 1 (1, 2,
    // 3).
    RunGameWindowMethod("MiniGameAttendanceEvent", BuildIntArgs(event));
    for (int i = 0; i < kAttendanceDataCount; ++i)
        RunGameWindowMethod("MiniGameAttendanceSetData", BuildIntArgs(i + 1, data[i]));
    return true;
}

// The rotation leaves in steps of 5 degrees, truncated towards zero, as one byte.
bool CPythonNetworkStream::SendFishingPacket(int32_t rotation) {
    // Truncation towards zero then narrowing to a byte: 93 becomes 18, and -7 becomes -1, which
    // leaves as 255.
    const uint8_t direction = static_cast<uint8_t>(rotation / 5);
    return SendPacket(*this, CPacketWriter(0xDE).U8(direction), ESequence::With);
}

bool CPythonNetworkStream::SendUseFishBox(uint8_t first, uint16_t second) {
    if (!__CanActMainInstance()) return true;
    // Dropped with a true result when the main character cannot act.
    return __SendOrLog(CPacketWriter(0xDB).U8(FISH_BOX_USE).U8(first).U16(second), "SendFishBoxUse Error");
}

bool CPythonNetworkStream::SendAddFishBox(uint8_t shape) {
    if (!__CanActMainInstance()) return true;
    return __SendOrLog(CPacketWriter(0xDB).U8(FISH_BOX_ADD).U8(shape), "SendFishShapeAdd Error");
}

// Sent with no main character check, and the send result is not returned.
void CPythonNetworkStream::SendAttendanceGetReward() { SendPacket(*this, CPacketWriter(0xDC), ESequence::With); }
