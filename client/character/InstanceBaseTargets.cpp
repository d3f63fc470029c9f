// What the instance gathers for the attack and name-colour rules, and the module-wide pair sets.
#include "client/character/InstanceAttackRules.h"
#include "client/character/InstanceBase.h"
#include "client/character/InstanceNameRules.h"
#include "engine/base/Log.h"
#include "engine/script/AbstractPlayer.h"

using InstanceAttackRules::EKind;
using InstanceNameRules::EPairSet;

namespace {

// The first matching test wins, so a character that is both a stone and an enemy counts as Stone,
// and a PC is Player whatever else it tests as.
EKind KindOf(const CInstanceBase& instance) {
    if (instance.IsPC()) return EKind::Player;
    if (instance.IsStone()) return EKind::Stone;
    if (instance.IsEnemy()) return EKind::Enemy;
    if (instance.IsNPC()) return EKind::NPC;
    if (instance.IsBuilding()) return EKind::Building;
    if (instance.IsAttackableDoor()) return EKind::AttackableDoor;
    return EKind::Other;
}

}  // namespace

// Built fresh on each call from the current fields, so the pure rules compare both sides as they
// stand now.
InstanceAttackRules::SSide CInstanceBase::__GetAttackSide() {
    InstanceAttackRules::SSide side;
    side.vid = GetVirtualID();
    side.kind = KindOf(*this);
    side.transformed = IsPoly();
    side.duelMode = m_duelMode;
    side.pkMode = m_pkMode;
    side.guildId = m_guildId;
    side.empire = m_empire;
    side.gameMaster = IsGameMaster();
    side.pkNamed = m_isPKNamed;
    side.alignmentType = GetAlignmentType();
    return side;
}

bool CInstanceBase::IsSameEmpire(CInstanceBase& other) {
    return InstanceAttackRules::IsSameEmpire(__GetAttackSide(), other.__GetAttackSide());
}

// Any duel mode of this instance makes every other instance count; otherwise a PvP pair of the two
// vids or a war between their guilds decides.
bool CInstanceBase::IsPVPInstance(CInstanceBase& other) {
    if (m_duelMode != 0) return true;
    return FindPVPKey(GetVirtualID(), other.GetVirtualID()) || FindGVGKey(m_guildId, other.m_guildId);
}

// Observer mode counts only for the main instance, and without a player object both the observer
// and party facts stay false.
bool CInstanceBase::IsAttackableInstance(CInstanceBase& other) {
    InstanceAttackRules::SPairFacts pair;
    IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
    pair.observer = player && IsMainInstance() && player->IsObserverMode();
    pair.sameParty = player && player->IsSamePartyMember(GetVirtualID(), other.GetVirtualID());
    pair.duelPair = FindDUELKey(GetVirtualID(), other.GetVirtualID());
    pair.pvpPair = FindPVPKey(GetVirtualID(), other.GetVirtualID());
    pair.guildWar = FindGVGKey(m_guildId, other.m_guildId);
    return InstanceAttackRules::IsAttackable(__GetAttackSide(), other.__GetAttackSide(), pair);
}

// Facts about the main instance are gathered only for a player without a PK name; a PK name
// decides the colour before they matter.
int32_t CInstanceBase::GetNameColorIndex() {
    InstanceNameRules::SNameColorFacts facts;
    facts.kind = KindOf(*this);
    facts.race = m_race;
    facts.transformed = IsPoly();
    facts.pkNamed = m_isPKNamed;
    facts.empire = m_empire;
    if (facts.kind == EKind::Player && !facts.pkNamed) {
        CInstanceBase* main = GetMainInstancePtr();
        // Without a main instance, the plain player colour is returned after a log line, skipping
        // the rules.
        if (!main) {
            TraceError("CInstanceBase::GetNameColorIndex - MainInstance is NULL");
            return InstanceNameRules::NAMECOLOR_PC_IN_USE;
        }
        // For the main instance itself otherThanMain stays false, so only the party fact and its
        // own empire colour apply.
        if (main != this) {
            facts.otherThanMain = true;
            facts.mainDuelMode = main->m_duelMode;
            facts.duelPairWithMain = FindDUELKey(main->GetVirtualID(), GetVirtualID());
            facts.sameEmpireAsMain = main->IsSameEmpire(*this);
            facts.pvpPairWithMain = FindPVPKey(main->GetVirtualID(), GetVirtualID());
            facts.guildWarWithMain = FindGVGKey(main->m_guildId, m_guildId);
        }
    }
    // The party fact is gathered for every kind, but the rules only read it for players.
    if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr())
        facts.partyMemberOfMain = player->IsPartyMemberByVID(GetVirtualID());
    return InstanceNameRules::GetNameColorIndex(facts);
}

// Pair keys are unordered, so (a, b) and (b, a) hit the same entry; ClearPVPKeys empties the
// guild-war and duel sets too.
void CInstanceBase::InsertPVPKey(uint32_t a, uint32_t b) { InstanceNameRules::InsertPair(EPairSet::PvP, a, b); }
void CInstanceBase::RemovePVPKey(uint32_t a, uint32_t b) { InstanceNameRules::RemovePair(EPairSet::PvP, a, b); }
bool CInstanceBase::FindPVPKey(uint32_t a, uint32_t b) { return InstanceNameRules::FindPair(EPairSet::PvP, a, b); }
void CInstanceBase::InsertGVGKey(uint32_t a, uint32_t b) { InstanceNameRules::InsertPair(EPairSet::GuildWar, a, b); }
void CInstanceBase::RemoveGVGKey(uint32_t a, uint32_t b) { InstanceNameRules::RemovePair(EPairSet::GuildWar, a, b); }
bool CInstanceBase::FindGVGKey(uint32_t a, uint32_t b) { return InstanceNameRules::FindPair(EPairSet::GuildWar, a, b); }
void CInstanceBase::InsertDUELKey(uint32_t a, uint32_t b) { InstanceNameRules::InsertPair(EPairSet::Duel, a, b); }
bool CInstanceBase::FindDUELKey(uint32_t a, uint32_t b) { return InstanceNameRules::FindPair(EPairSet::Duel, a, b); }
void CInstanceBase::ClearPVPKeys() { InstanceNameRules::ClearPairs(); }
