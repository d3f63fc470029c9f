// The Game phase's packets about fighting and skills: skill levels and group, the target board
// and its drop information, damage numbers, affects, PVP and duels, projectiles, special effects,
// skill motions, chest drops and the damage ranking; and the requests for attacks, skills,
// targets and shots.
#include "client/character/InstanceBase.h"
#include "client/character/PythonBackground.h"
#include "client/character/PythonCharacterManager.h"
#include "client/player/PythonItem.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonSkill.h"
#include "client/protocol/PythonNetworkStream.h"
#include "engine/base/Log.h"
#include "engine/script/AbstractApplication.h"
#include "world/actor/FlyingManager.h"

namespace {

// The skill-level arrays hold one entry for each skill index from 0 to 254.
constexpr uint32_t kSkillCount = 255;
// The skills of the two support groups, each in its own slot when learnt.
constexpr uint32_t kSupportSlotA = 7, kSupportSlotB = 8;
// Inclusive ranges of nine skill indices each.
constexpr uint32_t kSupportAFirst = 221, kSupportALast = 229;
constexpr uint32_t kSupportBFirst = 236, kSupportBLast = 244;

// For this affect point type RecvAffectAddPacket stores an expiry time in the kCompanionPoint
// status.
constexpr uint8_t kPointWithCompanion = 128;
constexpr uint32_t kCompanionPoint = 129;

// Projectile aim points are raised this far above the terrain.
constexpr float kFlyGroundRise = 60.0f;
// Each special-effect-file packet registers its file under this one effect id and then plays it.
constexpr int32_t kSpecialEffectFile = 312;
constexpr uint32_t kRepeatedMotion = 329;
constexpr size_t kEffectFileNameWidth = 128;
constexpr size_t kRankingNameWidth = 25;
// An entry is 1 + 1 + 4 + 1 = 7 bytes for a chest and 25 + 1 + 1 + 25 + 4 + 1 = 57 bytes for a
// ranking.
constexpr size_t kChestEntrySize = 7;
constexpr size_t kRankingEntrySize = 57;

CPythonCharacterManager* Characters() { return CPythonCharacterManager::InstancePtr(); }

// True for stones, the listed races, enemies and player characters; RecvTargetPacket closes the
// board for anything else.
bool HasTargetBoard(const CInstanceBase& instance) {
    const uint32_t race = instance.GetRace();
    return instance.IsStone() || race == 13000 || (race >= 30111 && race <= 30119) || instance.IsEnemy() ||
           instance.IsPC();
}

// attached chooses PlaySpecialEffect over CreateSpecialEffect in RecvSpecialEffect.
struct SSpecialEffect {
    int32_t type;
    bool attached;
};

// Packet numbers 1 to 29 as effect types; false for a number without one.
bool FindSpecialEffect(uint8_t number, SSpecialEffect& effect) {
    // For example 3 gives 15 attached, 11 gives 23 loose, 15 gives 300 loose, 18 gives 303
    // attached and 27 gives 314 attached; 0 and 30 or more have no effect.
    if (number >= 1 && number <= 10)
        effect = {12 + number, true};
    else if (number == 11 || number == 12)
        effect = {12 + number, false};
    else if (number == 13)
        effect = {298, false};
    else if (number == 14)
        effect = {299, true};
    else if (number >= 15 && number <= 17)
        effect = {285 + number, false};
    else if (number >= 18 && number <= 26)
        effect = {285 + number, true};
    else if (number >= 27 && number <= 29)
        effect = {287 + number, true};
    else
        return false;
    return true;
}

}  // namespace

// --- Skills ---

int CPythonNetworkStream::GetSkillMotionGrade(uint32_t level) {
    // Levels 0 to 17 give grade 0, 18 to 30 grade 1, 31 to 39 grade 2 and 40 or more grade 3, so
    // level 20 gives grade 1.
    if (level <= 17) return 0;
    if (level <= 30) return 1;
    if (level <= 39) return 2;
    return 3;
}

bool CPythonNetworkStream::RecvSkillLevel(CPacketReader& packet) {
    uint8_t levels[kSkillCount] = {};
    // One skipped byte, then 255 level bytes in skill-index order; the whole array is read before
    // anything changes.
    if (!packet.Skip(1) || !packet.ReadBytes(levels, sizeof levels)) {
        Tracen("CPythonNetworkStream::RecvSkillLevel - RecvError");
        return false;
    }
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) {
        for (uint32_t i = 0; i < kSkillCount; ++i) {
            uint32_t slot = 0;
            // A skill without a slot is ignored.
            if (player->GetSkillSlotIndex(i, &slot)) player->SetSkillLevelWithoutGrade(slot, levels[i]);
        }
    }
    __RefreshSkillWindow();
    __RefreshStatus();
    TraceFormat(" >> RecvSkillLevel\n");
    return true;
}

bool CPythonNetworkStream::RecvSkillLevelNew(CPacketReader& packet) {
    // Each record is 6 bytes on the wire, grade, level and four passed-over bytes, so the 255
    // records take 1530 bytes after the skipped byte.
    struct SRecord {
        uint8_t grade = 0, level = 0;
    } records[kSkillCount];
    bool isRead = packet.Skip(1);
    for (SRecord& record : records)
        isRead = isRead && packet.ReadU8(record.grade) && packet.ReadU8(record.level) && packet.Skip(4);
    if (!isRead) {
        Tracen("CPythonNetworkStream::RecvSkillLevelNew - RecvError");
        return false;
    }
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) {
        // Both support slots are cleared first, so a group with no learnt skill ends at 0.
        player->SetSkill(kSupportSlotA, 0);
        player->SetSkill(kSupportSlotB, 0);
        for (uint32_t i = 0; i < kSkillCount; ++i) {
            const SRecord& record = records[i];
            const bool isSupportA = i >= kSupportAFirst && i <= kSupportALast;
            const bool isSupportB = i >= kSupportBFirst && i <= kSupportBLast;
            // An unlearnt support skill sets neither its slot nor its level.
            if ((isSupportA || isSupportB) && record.level == 0) continue;
            // Each learnt skill in a range overwrites the slot, so the highest learnt index wins:
            // with 222 and 225 learnt, slot A holds 225.
            if (isSupportA) player->SetSkill(kSupportSlotA, i);
            if (isSupportB) player->SetSkill(kSupportSlotB, i);
            player->SetSkillLevel(i, record.grade, record.level);
        }
    }
    __RefreshSkillWindow();
    __RefreshStatus();
    return true;
}

bool CPythonNetworkStream::RecvChangeSkillGroupPacket(CPacketReader& packet) {
    uint8_t group = 0;
    if (!packet.Skip(1) || !packet.ReadU8(group)) return false;
    m_mainActorSkillGroup = group;
    // Slots are cleared so they are rebuilt for the new group.
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) player->ClearSkillSlots(false);
    __RefreshCharacterWindow();
    return true;
}

// The same state change as RecvChangeSkillGroupPacket without any packet, refreshed by calling
// RefreshCharacter directly.
void CPythonNetworkStream::SetSkillGroupFake(uint32_t group) {
    m_mainActorSkillGroup = group;
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) player->ClearSkillSlots(false);
    RunGameWindowMethod("RefreshCharacter", BuildEmptyArgs());
}

// --- The target board ---

bool CPythonNetworkStream::RecvTargetPacket(CPacketReader& packet) {
    uint32_t vid = 0;
    uint8_t percentage = 0;
    int32_t hp = 0, maxHP = 0;
    if (!packet.Skip(1) || !packet.ReadU32(vid) || !packet.ReadU8(percentage) || !packet.ReadI32(hp) ||
        !packet.ReadI32(maxHP)) {
        Tracen("Recv Target Packet Error");
        return false;
    }
    CInstanceBase* target = FindInstance(vid);
    // A missing main character or an unknown vid closes the board.
    if (!FindMainInstance() || !target) {
        RunGameWindowMethod("CloseTargetBoard", BuildEmptyArgs());
        return true;
    }
    // A dead target is ignored, leaving the board and m_targetVID as they were.
    if (target->IsDead()) return true;
    // Buildings get CloseTargetBoardIfDifferent with their vid instead of an HP board.
    if (target->IsBuilding())
        RunGameWindowMethod("CloseTargetBoardIfDifferent", BuildIntArgs(static_cast<int>(vid)));
    else if (HasTargetBoard(*target))
        RunGameWindowMethod("SetHPTargetBoard", BuildArgs({static_cast<int>(vid), percentage, hp, maxHP}));
    else
        RunGameWindowMethod("CloseTargetBoard", BuildEmptyArgs());
    // Recorded for every live target that gets here, even when its board was closed;
    // RecvDamageInfoPacket compares against it.
    m_targetVID = vid;
    return true;
}

bool CPythonNetworkStream::RecvTargetDropInfoPacket(CPacketReader& packet) {
    uint32_t vid = 0, race = 0, vnum = 0;
    uint8_t count = 0;
    if (!packet.Skip(1) || !packet.ReadU32(vid) || !packet.ReadU32(race) || !packet.ReadU32(vnum) ||
        !packet.ReadU8(count)) {
        Tracen("Recv Info Target Packet Error");
        return false;
    }
    CInstanceBase* instance = FindInstance(vid);
    if (FindMainInstance() && instance && instance->IsDead()) return true;
    // Only enemies and stones add one drop entry of race, vnum and count and refresh that race's
    // list; anything else, including a missing main character or instance, closes the board.
    if (FindMainInstance() && instance && (instance->IsEnemy() || instance->IsStone())) {
        RunGameWindowMethod("BINARY_AddTargetMonsterDropInfo",
                            BuildArgs({static_cast<int>(race), static_cast<int>(vnum), count}));
        RunGameWindowMethod("BINARY_RefreshTargetMonsterDropInfo", BuildIntArgs(static_cast<int>(race)));
        return true;
    }
    RunGameWindowMethod("CloseTargetBoard", BuildEmptyArgs());
    return true;
}

bool CPythonNetworkStream::SendTargetPacket(uint32_t vid) {
    return __SendOrLog(CPacketWriter(0x3D).U32(vid), "Send Target Packet Error");
}

// --- Damage and affects ---

bool CPythonNetworkStream::RecvDamageInfoPacket(CPacketReader& packet) {
    uint32_t vid = 0;
    uint8_t flags = 0;
    int32_t damage = 0;
    if (!packet.Skip(1) || !packet.ReadU32(vid) || !packet.ReadU8(flags) || !packet.ReadI32(damage)) {
        Tracen("Recv Target Packet Error");
        return false;
    }
    CInstanceBase* instance = FindInstance(vid);
    // Unknown instances and negative damage are dropped, so the cast below only sees 0 or more.
    if (!instance || damage < 0) return true;
    CInstanceBase* main = FindMainInstance();
    // The third argument tells whether the hit character is the player's own; the fourth tells
    // whether it is the recorded target, never true while no target is recorded (0).
    instance->PushDamage(static_cast<uint32_t>(damage), flags, instance == main,
                         m_targetVID != 0 && vid == m_targetVID);
    return true;
}

bool CPythonNetworkStream::RecvAffectAddPacket(CPacketReader& packet) {
    uint32_t type = 0;
    uint8_t pointType = 0;
    int32_t value = 0, duration = 0;
    if (!packet.Skip(1) || !packet.ReadU32(type) || !packet.ReadU8(pointType) || !packet.ReadI32(value) ||
        !packet.Skip(4) || !packet.ReadI32(duration))
        return false;
    // The status becomes server time plus duration, so time 1000 and duration 600 store 1600;
    // without an application or player the status is unchanged, but the status refresh still runs.
    if (pointType == kPointWithCompanion) {
        IAbstractApplication* application = IAbstractApplication::InstancePtr();
        CPythonPlayer* player = CPythonPlayer::InstancePtr();
        if (application && player)
            player->SetStatus(kCompanionPoint, static_cast<int32_t>(application->GetServerTimeStamp() + duration));
        __RefreshStatus();
    }
    // Every affect reaches the window, this point type included.
    RunGameWindowMethod("BINARY_NEW_AddAffect", BuildArgs({static_cast<int>(type), pointType, value, duration}));
    return true;
}

bool CPythonNetworkStream::RecvAffectRemovePacket(CPacketReader& packet) {
    uint32_t type = 0;
    uint8_t pointType = 0;
    if (!packet.Skip(1) || !packet.ReadU32(type) || !packet.ReadU8(pointType)) return false;
    RunGameWindowMethod("BINARY_NEW_RemoveAffect", BuildIntArgs(static_cast<int>(type), pointType));
    return true;
}

// --- PVP and duels ---

bool CPythonNetworkStream::RecvPVPPacket(CPacketReader& packet) {
    uint32_t a = 0, b = 0;
    uint8_t mode = 0;
    if (!packet.Skip(1) || !packet.ReadU32(a) || !packet.ReadU32(b) || !packet.ReadU8(mode)) return false;
    CPythonCharacterManager* characters = Characters();
    CPythonPlayer* player = CPythonPlayer::InstancePtr();
    if (characters && player) {
        const uint32_t main = player->GetMainCharacterIndex();
        // Mode 0 inserts the pair and 2 removes it, both forgetting the two instances; 1 and 3
        // insert it and, if b is the main character, remember a as challenger (1) or for revenge
        // (3), while if a is the main character b is remembered as not to fight. Other modes
        // change nothing.
        switch (mode) {
            case 0:
            case 2:
                if (mode == 0)
                    characters->InsertPVPKey(a, b);
                else
                    characters->RemovePVPKey(a, b);
                player->ForgetInstance(a);
                player->ForgetInstance(b);
                break;
            case 1:
            case 3:
                characters->InsertPVPKey(a, b);
                if (b == main) {
                    if (mode == 1)
                        player->RememberChallengeInstance(a);
                    else
                        player->RememberRevengeInstance(a);
                }
                if (a == main) player->RememberCantFightInstance(b);
                break;
            default:
                break;
        }
    }
    // Both boards are refreshed even for an unknown mode or missing managers.
    __RefreshTargetBoardByVID(a);
    __RefreshTargetBoardByVID(b);
    return true;
}

bool CPythonNetworkStream::RecvDuelStartPacket(CPacketReader& packet) {
    if (!packet.Skip(3)) return false;
    CInstanceBase* main = FindMainInstance();
    if (!main) {
        // Nothing to duel with: the packet is passed over, the stream goes on.
        TraceError("CPythonNetworkStream::RecvDuelStartPacket - MainCharacter is NULL");
        return true;
    }
    const uint32_t mainVID = main->GetVirtualID();
    bool isAny = false;
    uint32_t vid = 0;
    // Every remaining whole 4-byte vid is paired with the main character as a duel key; a trailing
    // fragment under 4 bytes is left unread.
    while (packet.Remaining() >= sizeof vid && packet.ReadU32(vid)) {
        CInstanceBase::InsertDUELKey(mainVID, vid);
        isAny = true;
    }
    // Mode 2 when at least one opponent was listed, else 1.
    main->SetDuelMode(isAny ? 2 : 1);
    RunGameWindowMethod("CloseTargetBoard", BuildEmptyArgs());
    // All player text tails are refreshed after the keys are set.
    if (CPythonCharacterManager* characters = Characters()) characters->RefreshAllPCTextTail();
    return true;
}

// --- Projectiles ---

bool CPythonNetworkStream::__ReadFlyTargeting(CPacketReader& packet, uint32_t& shooterVID, uint32_t& targetVID,
                                              D3DXVECTOR3& point) {
    int32_t x = 0, y = 0;
    if (!packet.Skip(1) || !packet.ReadU32(shooterVID) || !packet.ReadU32(targetVID) || !packet.ReadI32(x) ||
        !packet.ReadI32(y))
        return false;
    // Server coordinates are turned into local ones before the height lookup.
    __GlobalPositionToLocalPosition(x, y);
    CPythonBackground* background = CPythonBackground::InstancePtr();
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // The height is terrain plus 60, or only 60 without a background; terrain at 120 gives 180.
    point = D3DXVECTOR3(fx, fy, (background ? background->GetHeight(fx, fy) : 0.0f) + kFlyGroundRise);
    return true;
}

bool CPythonNetworkStream::RecvFlyTargetingPacket(CPacketReader& packet) {
    uint32_t shooterVID = 0, targetVID = 0;
    D3DXVECTOR3 point;
    if (!__ReadFlyTargeting(packet, shooterVID, targetVID, point)) return false;
    // "VID [%d]가 타겟을 추가 설정\n" ("VID [%d] sets an added target") in code page 949.
    TraceFormat("VID [%d]\xB0\xA1 \xC5\xB8\xB0\xD9\xC0\xBB \xC3\xDF\xB0\xA1 \xBC\xB3\xC1\xA4\n",
                static_cast<int>(shooterVID));
    CInstanceBase* shooter = FindInstance(shooterVID);
    if (!shooter) {
        TraceError("CPythonNetworkStream::RecvFlyTargetingPacket() - dwShooterVID[%d] NOT EXIST",
                   static_cast<int>(shooterVID));
        return true;
    }
    // A vid of 0 or an unknown target falls back to the point.
    CInstanceBase* target = targetVID ? FindInstance(targetVID) : nullptr;
    if (target)
        shooter->AddFlyTargetInstance(*target);
    else
        shooter->AddFlyTarget(point);
    return true;
}

bool CPythonNetworkStream::RecvAddFlyTargetingPacket(CPacketReader& packet) {
    uint32_t shooterVID = 0, targetVID = 0;
    D3DXVECTOR3 point;
    if (!__ReadFlyTargeting(packet, shooterVID, targetVID, point)) return false;
    CInstanceBase* shooter = FindInstance(shooterVID);
    // An unknown shooter is skipped silently here, while RecvFlyTargetingPacket logs it.
    if (!shooter) return true;
    CInstanceBase* target = targetVID ? FindInstance(targetVID) : nullptr;
    // Here SetFlyTarget is called, where RecvFlyTargetingPacket calls the Add functions.
    if (target)
        shooter->SetFlyTarget(*target);
    else
        shooter->SetFlyTarget(point);
    return true;
}

bool CPythonNetworkStream::RecvShootPacket(CPacketReader& packet) {
    uint8_t index = 0;
    uint32_t shooterVID = 0, targetVID = 0;
    if (!packet.Skip(1) || !packet.ReadU8(index) || !packet.ReadU32(shooterVID) || !packet.ReadU32(targetVID))
        return false;
    CInstanceBase* shooter = FindInstance(shooterVID);
    CInstanceBase* target = FindInstance(targetVID);
    CFlyingManager* flying = CFlyingManager::InstancePtr();
    // The shot needs the shooter, the target and the manager; the index is passed on unchanged.
    if (shooter && target && flying)
        flying->CreateIndexedFly(index, &shooter->GetGraphicThingInstanceRef(), &target->GetGraphicThingInstanceRef());
    return true;
}

// --- Motions and effects ---

bool CPythonNetworkStream::RecvSkillMotionPacket(CPacketReader& packet) {
    uint32_t skillIndex = 0, vid = 0, level = 0;
    if (!packet.Skip(1) || !packet.ReadU32(skillIndex) || !packet.ReadU32(vid) || !packet.ReadU32(level)) {
        Tracen("CPythonNetworkStream::RecvCharacterMovePacket - PACKET READ ERROR");
        return false;
    }
    CPythonSkill* skills = CPythonSkill::InstancePtr();
    CPythonSkill::SSkillRecord* record = nullptr;
    if (!skills || !skills->GetSkillData(skillIndex, &record)) {
        // A skill this client does not know: the motion is passed over, the stream goes on.
        TraceError("CPythonNetworkStream::RecvSkillMotionPacket: no skill %u", skillIndex);
        return true;
    }
    CInstanceBase* instance = FindInstance(vid);
    if (!instance) return true;
    // The level picks a grade through GetSkillMotionGrade and the grade picks the record's motion,
    // so level 35 uses grade 2.
    const uint32_t motion = record->GetSkillMotionIndex(GetSkillMotionGrade(level));
    // A failed skill use is only logged; the packet still succeeds.
    if (!instance->UseSkill(skillIndex, motion, 1, false))
        TracenFormat("CPythonPlayer::UseGuildSkill(%d) - pkInstMain->NEW_UseSkill - ERROR",
                     static_cast<int>(skillIndex));
    return true;
}

bool CPythonNetworkStream::RecvSpecialEffect(CPacketReader& packet) {
    uint8_t number = 0;
    uint32_t vid = 0;
    if (!packet.Skip(1) || !packet.ReadU8(number) || !packet.ReadU32(vid)) return false;
    SSpecialEffect effect{};
    if (!FindSpecialEffect(number, effect)) {
        // "%d 는 없는 스페셜 이펙트 번호입니다.TPacketGCSpecialEffect" ("%d is no special effect
        // number") in code page 949.
        TraceError(
            "%d \xB4\xC2 \xBE\xF8\xB4\xC2 \xBD\xBA\xC6\xE4\xBC\xC8 \xC0\xCC\xC6\xE5\xC6\xAE "
            "\xB9\xF8\xC8\xA3\xC0\xD4\xB4\xCF\xB4\xD9.TPacketGCSpecialEffect",
            number);
        return true;
    }
    CInstanceBase* instance = FindInstance(vid);
    if (!instance) return true;
    // Loose effects are created, attached ones played.
    if (!effect.attached) {
        instance->CreateSpecialEffect(effect.type);
        return true;
    }
    // Numbers 1 to 6 on the main character also play the potion sound; 7 to 10 are attached
    // without it.
    if (number <= 6) {
        CInstanceBase* main = FindMainInstance();
        CPythonItem* items = CPythonItem::InstancePtr();
        if (instance == main && items) items->PlayUsePotionSound();
    }
    instance->PlaySpecialEffect(effect.type);
    return true;
}

bool CPythonNetworkStream::RecvSpecialEffectFile(CPacketReader& packet) {
    uint32_t vid = 0;
    // One byte more than the 128-byte field, in a zeroed array, leaves room for a terminator.
    char fileName[kEffectFileNameWidth + 1] = {};
    if (!packet.Skip(1) || !packet.ReadU32(vid) || !packet.ReadText(kEffectFileNameWidth, fileName)) return false;
    CInstanceBase* instance = FindInstance(vid);
    if (!instance) return true;
    // Every packet registers its own file under the one id kSpecialEffectFile and then plays that
    // id on the instance.
    CInstanceBase::RegisterEffect(kSpecialEffectFile, "", fileName, false);
    instance->PlaySpecialEffect(kSpecialEffectFile);
    return true;
}

bool CPythonNetworkStream::RecvRepeatMotionPacket(CPacketReader& packet) {
    uint32_t vid = 0, targetVID = 0;
    uint8_t count = 0;
    if (!packet.Skip(1) || !packet.ReadU32(vid) || !packet.ReadU32(targetVID) || !packet.ReadU8(count)) return false;
    CInstanceBase* instance = FindInstance(vid);
    if (!instance) return true;
    // An unknown target skips the turn, but the motions are still queued.
    if (CInstanceBase* target = FindInstance(targetVID)) instance->LookAtInstance(*target);
    // Motion 329 is queued count times, none for 0 and at most 255.
    for (uint8_t i = 0; i < count; ++i) instance->PushOnceMotion(kRepeatedMotion, 0.1f, 1.0f);
    return true;
}

// --- Lists ---

bool CPythonNetworkStream::RecvChestDropInfoPacket(CPacketReader& packet) {
    uint32_t chest = 0;
    if (!packet.Skip(3) || !packet.ReadU32(chest)) return false;
    // Entries are read while a whole 7 bytes remain; a shorter trailing fragment is ignored.
    while (packet.Remaining() >= kChestEntrySize) {
        uint8_t a = 0, b = 0, count = 0;
        uint32_t vnum = 0;
        if (!packet.ReadU8(a) || !packet.ReadU8(b) || !packet.ReadU32(vnum) || !packet.ReadU8(count)) return false;
        RunGameWindowMethod("BINARY_AddChestDropInfo",
                            BuildArgs({static_cast<int>(chest), a, b, static_cast<int>(vnum), count}));
    }
    // The refresh is sent once after all adds, even when there were no entries.
    RunGameWindowMethod("BINARY_RefreshChestDropInfo", BuildIntArgs(static_cast<int>(chest)));
    return true;
}

bool CPythonNetworkStream::RecvDamageTopPacket(CPacketReader& packet) {
    if (!packet.Skip(3)) return false;
    int rank = 1;
    uint8_t previousCategory = 0;
    while (packet.Remaining() >= kRankingEntrySize) {
        std::string name, secondName;
        uint8_t a = 0, b = 0, category = 0;
        uint32_t score = 0;
        if (!packet.ReadText(kRankingNameWidth, name) || !packet.ReadU8(a) || !packet.ReadU8(b) ||
            !packet.ReadText(kRankingNameWidth, secondName) || !packet.ReadU32(score) || !packet.ReadU8(category))
            return false;
        // The rank restarts at 1 whenever the category differs from the previous entry's, so
        // categories 0, 0, 1, 1 give ranks 1, 2, 1, 2; an interleaved list restarts at each
        // change.
        if (category != previousCategory) rank = 1;
        previousCategory = category;
        RunGameWindowMethod("BINARY_DamageTopAddMember",
                            BuildArgs({category, rank, name, a, b, secondName, static_cast<int>(score)}));
        ++rank;
    }
    // The window is refreshed and then opened after all members are added.
    RunGameWindowMethod("BINARY_DamageTopRefresh", BuildEmptyArgs());
    RunGameWindowMethod("BINARY_DamageTopOpen", BuildEmptyArgs());
    return true;
}

// --- Requests ---

bool CPythonNetworkStream::SendAttackPacket(uint8_t type, uint32_t targetVID) {
    // When the main character cannot act nothing is sent, yet true is returned.
    if (!__CanActMainInstance()) return true;
    return __SendOrLog(CPacketWriter(0xE1).U8(type).U32(targetVID), "Send Battle Attack Packet Error");
}

bool CPythonNetworkStream::SendUseSkillPacket(uint32_t skillIndex, uint32_t targetVID) {
    return __SendOrLog(CPacketWriter(0xE9).U32(skillIndex).U32(targetVID),
                       "CPythonNetworkStream::SendUseSkillPacket - SEND PACKET ERROR");
}

bool CPythonNetworkStream::__SendFlyTargeting(uint8_t header, uint32_t targetVID, const D3DXVECTOR3& position) {
    // The position is truncated toward zero before conversion, so 12.9 becomes 12.
    int32_t x = static_cast<int32_t>(position.x), y = static_cast<int32_t>(position.y);
    __LocalPositionToGlobalPosition(x, y);
    return __SendOrLog(CPacketWriter(header).U32(targetVID).I32(x).I32(y), "Send FlyTargeting Packet Error");
}

bool CPythonNetworkStream::SendFlyTargetingPacket(uint32_t targetVID, const D3DXVECTOR3& position) {
    // Header 0x33 here and 0x35 for the added-target request; both share the same body.
    return __SendFlyTargeting(0x33, targetVID, position);
}

bool CPythonNetworkStream::SendAddFlyTargetingPacket(uint32_t targetVID, const D3DXVECTOR3& position) {
    return __SendFlyTargeting(0x35, targetVID, position);
}

bool CPythonNetworkStream::SendShootPacket(uint8_t type) {
    return __SendOrLog(CPacketWriter(0x36).U8(type), "SendShootPacket Error");
}

bool CPythonNetworkStream::Group_Match(uint8_t first, uint8_t second) {
    // The same gating as SendAttackPacket: nothing is sent while the main character cannot act.
    if (!__CanActMainInstance()) return true;
    return __SendOrLog(CPacketWriter(0x20).U8(first).U8(second), "Error in CPythonNetworkStream::Group_Match");
}

void CPythonNetworkStream::SendChestDropInfo(uint16_t cell) {
    // The send result is discarded.
    SendPacket(*this, CPacketWriter(0xD7).U16(cell), ESequence::With);
}
