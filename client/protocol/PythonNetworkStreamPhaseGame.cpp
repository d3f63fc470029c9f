// The Game phase: its dispatcher over the flat handler table, the per-frame budget, the deferred
// and immediate refreshes of the game window, entering and leaving the phase, the sender guard,
// the server's positions against the map's, the scripts' warp and the server change.
#include <array>

#include "client/character/InstanceBase.h"
#include "client/character/PythonBackground.h"
#include "client/character/PythonCharacterManager.h"
#include "client/player/PythonItem.h"
#include "client/protocol/ProtocolHeaders.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectManager.h"
#include "engine/script/AbstractApplication.h"
#include "engine/script/PythonCall.h"
#include "world/actor/FlyingManager.h"

namespace {

// While fewer bytes than this wait, one call handles at most kGamePacketBudget packets; a bigger
// burst (a crowded map) is drained in one frame.
constexpr int kGamePacketBudget = 3;
constexpr int kGameDrainThreshold = 8192;

// The game window's method of each deferred refresh, in the order they are made.
constexpr const char* kRefreshMethods[CPythonNetworkStream::REFRESH_NUM] = {
    "RefreshCharacter",
    "RefreshEquipment",
    "RefreshInventory",
    "RefreshExchange",
    "RefreshSkill",
    "RefreshSafebox",
    "RefreshMall",
    "RefreshStatus",
    "RefreshMessenger",
    "RefreshGuildInfoPage",
    "RefreshGuildBoardPage",
    "RefreshGuildMemberPage",
    "RefreshGuildMemberPageGradeComboBox",
    "RefreshGuildSkillPage",
    "RefreshGuildGradePage",
};

// After these the call ends at once, with no further packet and no refresh: the handshake and
// key agreement (the cipher may have changed under the buffer), the phase packet (the next
// phase's dispatcher takes what follows) and the server change (a new connection).
bool EndsTheCall(uint8_t header) {
    switch (header) {
        case 0x41:
        case HEADER_GC_HYBRIDCRYPT_KEYS:
        case HEADER_GC_HYBRIDCRYPT_SDB:
        case HEADER_GC_KEY_AGREEMENT_COMPLETED:
        case HEADER_GC_KEY_AGREEMENT:
        case HEADER_GC_HANDSHAKE_OK:
        case HEADER_GC_PHASE:
        case HEADER_GC_HANDSHAKE:
            return true;
        default:
            return false;
    }
}

// The main character packets of the Loading phase: they have no game row, and when the Loading
// dispatcher hands the game dispatcher a burst they stay buffered for it.
bool IsLoadingHeader(uint8_t header) {
    switch (header) {
        case HEADER_GC_MAIN_CHARACTER:
        case HEADER_GC_MAIN_CHARACTER_EMPIRE:
        case HEADER_GC_MAIN_CHARACTER_MUSIC:
        case HEADER_GC_MAIN_CHARACTER_MUSIC_VOLUME:
            return true;
        default:
            return false;
    }
}

}  // namespace

const std::array<CPythonNetworkStream::GameHandler, 256>& CPythonNetworkStream::GameHandlers() {
    static const std::array<GameHandler, 256> table = [] {
        std::array<GameHandler, 256> handlers{};
        using S = CPythonNetworkStream;
        // Connection core.
        handlers[HEADER_GC_PING] = &S::RecvPingPacket;
        handlers[HEADER_GC_HYBRIDCRYPT_KEYS] = &S::RecvHybridCryptKeyPacket;
        handlers[HEADER_GC_HYBRIDCRYPT_SDB] = &S::RecvHybridCryptSDBPacket;
        handlers[HEADER_GC_KEY_AGREEMENT_COMPLETED] = &S::RecvKeyAgreementCompletedPacket;
        handlers[HEADER_GC_KEY_AGREEMENT] = &S::RecvKeyAgreementPacket;
        handlers[HEADER_GC_HANDSHAKE_OK] = &S::RecvHandshakeOKPacket;
        handlers[HEADER_GC_PHASE] = &S::RecvPhasePacket;
        handlers[HEADER_GC_HANDSHAKE] = &S::RecvHandshakePacket;
        handlers[0x41] = &S::RecvWarpPacket;
        handlers[HEADER_GC_PLAYER_POINTS] = &S::RecvPointsPacket;
        // Characters.
        handlers[0x01] = &S::RecvCharacterAppendPacket;
        handlers[0x02] = &S::RecvCharacterDeletePacket;
        handlers[0x03] = &S::RecvCharacterMovePacket;
        handlers[0x05] = &S::RecvSyncPositionPacket;
        handlers[0x0D] = &S::RecvStunPacket;
        handlers[0x0E] = &S::RecvDeadPacket;
        handlers[0x12] = &S::RecvSpeedPacket;
        handlers[0x13] = &S::RecvCharacterUpdatePacket;
        handlers[0x24] = &S::RecvCharacterPairPacket;
        handlers[0x2B] = &S::RecvCharacterLookupPacket;
        handlers[0x3D] = &S::RecvMountPacket;
        handlers[0x3E] = &S::RecvCharacterAttackerPacket;
        handlers[0x6F] = &S::RecvWalkModePacket;
        handlers[0x75] = &S::RecvCharacterUpdatePacketNew;
        handlers[0x78] = &S::RecvCharacterAppendPacketNew;
        handlers[0x88] = &S::RecvCharacterAdditionalInfo;
        // The main player's points, items, ground items and quick slots.
        handlers[0x11] = &S::RecvPointChange;
        handlers[0x14] = &S::RecvItemSetPacket;
        handlers[0x15] = &S::RecvItemSet2Packet;
        handlers[0x16] = &S::RecvItemUsePacket;
        handlers[0x19] = &S::RecvItemUpdatePacket;
        handlers[0x1A] = &S::RecvItemGroundAddPacket;
        handlers[0x1B] = &S::RecvItemGroundDelPacket;
        handlers[0x1C] = &S::RecvQuickSlotAddPacket;
        handlers[0x1D] = &S::RecvQuickSlotDelPacket;
        handlers[0x1E] = &S::RecvQuickSlotMovePacket;
        handlers[0x1F] = &S::RecvItemOwnership;
        handlers[0x6E] = &S::RecvCompassPacket;
        handlers[0xE0] = &S::RecvHitCountPacket;
        // Combat, skills, affects and targets.
        handlers[0x28] = &S::RecvDuelStartPacket;
        handlers[0x29] = &S::RecvPVPPacket;
        handlers[0x3A] = &S::RecvTargetDropInfoPacket;
        handlers[0x3F] = &S::RecvTargetPacket;
        handlers[0x45] = &S::RecvFlyTargetingPacket;
        handlers[0x46] = &S::RecvShootPacket;
        handlers[0x47] = &S::RecvAddFlyTargetingPacket;
        handlers[0x48] = &S::RecvSkillLevel;
        handlers[0x4C] = &S::RecvSkillLevelNew;
        handlers[0x70] = &S::RecvChangeSkillGroupPacket;
        handlers[0x72] = &S::RecvSpecialEffect;
        handlers[0x7E] = &S::RecvAffectAddPacket;
        handlers[0x7F] = &S::RecvAffectRemovePacket;
        handlers[0x86] = &S::RecvRepeatMotionPacket;
        handlers[0x87] = &S::RecvDamageInfoPacket;
        handlers[0x93] = &S::RecvSkillMotionPacket;
        handlers[0xD0] = &S::RecvSpecialEffectFile;
        handlers[0xDB] = &S::RecvChestDropInfoPacket;
        handlers[0xF6] = &S::RecvDamageTopPacket;
        // Chat, whisper and messenger.
        handlers[0x04] = &S::RecvChatPacket;
        handlers[0x22] = &S::RecvWhisperPacket;
        handlers[0x4A] = &S::RecvMessengerPacket;
        // Guild and party.
        handlers[0x4B] = &S::RecvGuild;
        handlers[0x4D] = &S::RecvPartyInvite;
        handlers[0x4E] = &S::RecvPartyAdd;
        handlers[0x4F] = &S::RecvPartyUpdate;
        handlers[0x50] = &S::RecvPartyRemove;
        handlers[0x52] = &S::RecvRequestMakeGuild;
        handlers[0x53] = &S::RecvPartyParameter;
        handlers[0x5B] = &S::RecvPartyLink;
        handlers[0x5C] = &S::RecvPartyUnlink;
        // Trade, shops, safe box and mall, item improvement.
        handlers[0x26] = &S::RecvShopPacket;
        handlers[0x27] = &S::RecvShopSignPacket;
        handlers[0x2A] = &S::RecvExchangePacket;
        handlers[0x2F] = &S::RecvOfflineShopPacket;
        handlers[0x30] = &S::RecvOfflineShopSignPacket;
        handlers[0x54] = &S::RecvSafeBoxMoneyChangePacket;
        handlers[0x55] = &S::RecvSafeBoxSetPacket;
        handlers[0x56] = &S::RecvSafeBoxDelPacket;
        handlers[0x57] = &S::RecvSafeBoxWrongPasswordPacket;
        handlers[0x58] = &S::RecvSafeBoxSizePacket;
        handlers[0x5F] = &S::RecvRefineInformationPacket;
        handlers[0x77] = &S::RecvRefineInformationPacketNew;
        handlers[0x7A] = &S::RecvMallOpenPacket;
        handlers[0x80] = &S::RecvMallItemSetPacket;
        handlers[0x81] = &S::RecvMallItemDelPacket;
        handlers[0xD1] = &S::RecvDragonSoulRefine;
        handlers[0xD7] = &S::RecvSashPacket;
        handlers[0xDA] = &S::RecvChangeLookPacket;
        // Quests.
        handlers[0x2D] = &S::RecvScriptPacket;
        handlers[0x2E] = &S::RecvQuestConfirmPacket;
        handlers[0x51] = &S::RecvQuestInfoPacket;
        // Mailbox, fishing and mini games.
        handlers[0x59] = &S::RecvFishing;
        handlers[0xD4] = &S::RecvMailBoxPacket;
        handlers[0xDF] = &S::RecvFishEventPacket;
        handlers[0xE1] = &S::RecvAttendanceDataPacket;
        handlers[0xE2] = &S::RecvAttendanceEventPacket;
        // The world around the player.
        handlers[0x60] = &S::RecvAddMovingMarkPacket;
        handlers[0x61] = &S::RecvRemoveMovingMarkPacket;
        handlers[0x62] = &S::RecvMoveMovingMarkPacket;
        handlers[0x63] = &S::RecvViewEquipPacket;
        handlers[0x6A] = &S::RecvTimePacket;
        handlers[0x73] = &S::RecvNPCList;
        handlers[0x79] = &S::RecvChannelPacket;
        handlers[0x7B] = &S::RecvTargetCreatePacket;
        handlers[0x7C] = &S::RecvTargetDeletePacket;
        handlers[0x7D] = &S::RecvTargetCreatePacketNew;
        handlers[0x82] = &S::RecvLandPacket;
        handlers[0x83] = &S::RecvLoverInfoPacket;
        handlers[0x84] = &S::RecvLovePointUpdatePacket;
        return handlers;
    }();
    return table;
}

// Also the Loading dispatcher's for every header it has no case for.
bool CPythonNetworkStream::GamePhase() {
    const std::array<GameHandler, 256>& handlers = GameHandlers();
    // A burst is judged by what waits when the call starts: measured again after every packet,
    // a burst would stop being one after its first 1,800 bytes.
    const bool isBurst = GetRecvBufferSize() >= kGameDrainThreshold;
    int handled = 0;
    bool result = true;
    for (;;) {
        // The budget holds only in the Game phase: called from Loading, or once a phase packet
        // switched away, the loop runs while whole packets are buffered.
        if (handled >= kGamePacketBudget && !isBurst && m_phaseName == "Game") break;
        uint8_t header = 0;
        if (!CheckPacket(header)) break;
        const GameHandler handler = handlers[header];
        if (!handler) {
            if (m_phaseName != "Game" && IsLoadingHeader(header)) break;
            TakePacket();
            RecvUnprocessedPacket(header);
            ++handled;
            continue;
        }
        CPacketReader packet = TakePacket();
        const bool handledWell = (this->*handler)(packet);
        if (EndsTheCall(header)) return handledWell;
        if (!handledWell) {
            RecvErrorPacket(header);
            result = false;
            break;
        }
        ++handled;
    }
    __RefreshGameWindows();
    return result;
}

void CPythonNetworkStream::__RefreshGameWindows() {
    const uint32_t now = GetAppMilliseconds();
    if (!m_isRefreshTimeSet) {
        m_isRefreshTimeSet = true;
        m_nextRefreshTime = now;
    }
    // Signed: the clock wraps after 49 days.
    if (static_cast<int32_t>(m_nextRefreshTime - now) > 0) return;
    bool isAnySet = false;
    for (size_t i = 0; i < REFRESH_NUM; ++i) {
        if (!m_refreshFlags[i]) continue;
        m_refreshFlags[i] = false;
        isAnySet = true;
        RunGameWindowMethod(kRefreshMethods[i], BuildEmptyArgs());
    }
    if (isAnySet) m_nextRefreshTime = now + kRefreshInterval;
}

void CPythonNetworkStream::__RefreshAlignmentWindow() { RunGameWindowMethod("RefreshAlignment", BuildEmptyArgs()); }

void CPythonNetworkStream::__RefreshTargetBoardByVID(uint32_t vid) {
    RunGameWindowMethod("RefreshTargetBoardByVID", BuildIntArgs(static_cast<int>(vid)));
}

void CPythonNetworkStream::__RefreshTargetBoardByName(const char* name) {
    RunGameWindowMethod("RefreshTargetBoardByName", BuildStringArgs(name ? name : ""));
}

void CPythonNetworkStream::__RefreshTargetBoard() { RunGameWindowMethod("RefreshTargetBoard", BuildEmptyArgs()); }

// --- Entering and leaving ---

void CPythonNetworkStream::SetGamePhase() {
    EnterPhase("Game", "## Network - Game Phase ##", &CPythonNetworkStream::GamePhase,
               &CPythonNetworkStream::__LeaveGamePhase);
    if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr()) player->SetMainCharacterIndex(m_mainActorVID);
    __RefreshStatus();
}

void CPythonNetworkStream::__LeaveGamePhase() {
    CInstanceBase::ClearPVPKeys();
    m_networkActorManager->Destroy();
    m_isComboFlag = false;
    m_targetVID = 0;
    if (IAbstractCharacterManager* characters = IAbstractCharacterManager::InstancePtr()) characters->Destroy();
    if (CPythonItem* items = CPythonItem::InstancePtr()) items->Destroy();
    // Effects still playing (a click's marker, a flying shot) would wait for the next load,
    // frozen, since only the game updates them.
    if (CFlyingManager* flying = CFlyingManager::InstancePtr()) flying->DeleteAllInstances();
    if (CEffectManager* effects = CEffectManager::InstancePtr()) effects->DeleteAllInstances();
}

// --- Services of the handlers and senders ---

bool CPythonNetworkStream::__SendOrLog(const CPacketWriter& packet, const char* error) {
    if (SendPacket(*this, packet, ESequence::With)) return true;
    Tracen(error);
    return false;
}

CInstanceBase* CPythonNetworkStream::FindMainInstance() {
    CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr();
    return characters ? characters->GetMainInstancePtr() : nullptr;
}

bool CPythonNetworkStream::__CanActMainInstance() {
    CInstanceBase* main = FindMainInstance();
    return main && main->CanAct();
}

void CPythonNetworkStream::__GlobalPositionToLocalPosition(int32_t& x, int32_t& y) {
    if (CPythonBackground* background = CPythonBackground::InstancePtr())
        background->GlobalPositionToLocalPosition(x, y);
}

void CPythonNetworkStream::__LocalPositionToGlobalPosition(int32_t& x, int32_t& y) {
    if (CPythonBackground* background = CPythonBackground::InstancePtr())
        background->LocalPositionToGlobalPosition(x, y);
}

void CPythonNetworkStream::__ShowMapName(int32_t x, int32_t y) {
    CPythonBackground* background = CPythonBackground::InstancePtr();
    const char* name = background ? background->GetWarpMapName().c_str() : "";
    RunGameWindowMethod("ShowMapName", BuildArgs({name, static_cast<int>(x), static_cast<int>(y)}));
}

void CPythonNetworkStream::Warp(int32_t x, int32_t y) {
    CPythonBackground* background = CPythonBackground::InstancePtr();
    if (!background) return;
    background->Destroy();
    background->Initialize();
    background->Warp(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    background->RefreshShadowLevel();
    __GlobalPositionToLocalPosition(x, y);
    const float height = background->GetHeight(static_cast<float>(x), static_cast<float>(y));
    if (IAbstractApplication* application = IAbstractApplication::InstancePtr())
        application->SetCenterPosition(static_cast<float>(x), static_cast<float>(y), height);
    __ShowMapName(x, y);
}

bool CPythonNetworkStream::RecvWarpPacket(CPacketReader& packet) {
    uint32_t address = 0;
    uint16_t port = 0;
    if (!packet.Skip(1 + 8) || !packet.ReadU32(address) || !packet.ReadU16(port)) return false;
    // The new server takes the selected character straight into Loading.
    m_isDirectEnter = true;
    m_directEnterSlot = m_selectedSlot;
    ConnectToIP(address, port);
    return true;
}
