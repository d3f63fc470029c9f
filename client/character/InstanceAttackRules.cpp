/*
 * Decides attackability by a fixed order of early returns, so an earlier rule wins over a later
 * one. The searches rank candidates nearest first, keep those inside an angle band that narrows
 * with distance, and return indices into the caller's span.
 */
#include "client/character/InstanceAttackRules.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace InstanceAttackRules {

bool IsSameEmpire(const SSide& self, const SSide& other) {
    // Empire 0 matches only as the other side: self empire 0 against other empire 2 compares
    // unequal unless a game master is involved.
    if (other.empire == 0) return true;
    if (self.gameMaster || other.gameMaster) return true;
    return self.empire == other.empire;
}

namespace {

bool IsPlayerAttackable(const SSide& self, const SSide& other, const SPairFacts& pair) {
    if (self.duelMode == 1) return false;
    if (self.duelMode == 2) return pair.duelPair;
    // Coming before the PK-name rule, this keeps a PK-named guild mate safe in guild mode.
    if (self.pkMode == PK_MODE_GUILD && self.guildId == other.guildId) return false;
    if (other.pkNamed && !pair.sameParty) return true;
    if (self.pkMode != PK_MODE_PROTECT) {
        const bool outsideParty = other.pkMode != PK_MODE_PROTECT && !pair.sameParty;
        if (self.pkMode == PK_MODE_FREE && outsideParty) return true;
        if (self.pkMode == PK_MODE_GUILD && outsideParty && self.guildId != other.guildId) return true;
    }
    if (!IsSameEmpire(self, other) || pair.pvpPair || pair.guildWar) return true;
    // Revenge mode lets a good or neutral attacker hit evil players and an evil one hit non-evil
    // players, outside the party and never against protect mode.
    if (self.pkMode == PK_MODE_REVENGE && !pair.sameParty && other.pkMode != PK_MODE_PROTECT) {
        const bool otherEvil = other.alignmentType == ALIGNMENT_TYPE_EVIL;
        if (self.alignmentType == ALIGNMENT_TYPE_EVIL ? !otherEvil : otherEvil) return true;
    }
    return false;
}

}  // namespace

bool IsAttackable(const SSide& self, const SSide& other, const SPairFacts& pair) {
    if (pair.observer) return false;
    if (self.vid == other.vid) return false;
    // A stone attacks only players; a non-player other than an enemy must be transformed, and then
    // attacks players and enemies.
    if (self.kind == EKind::Stone) return other.kind == EKind::Player;
    if (self.kind != EKind::Player) {
        if (self.kind == EKind::Enemy) return other.kind == EKind::Player || other.kind == EKind::Building;
        if (self.transformed) return other.kind == EKind::Player || other.kind == EKind::Enemy;
        return false;
    }
    switch (other.kind) {
        case EKind::Stone:
            return true;
        case EKind::Player:
            return IsPlayerAttackable(self, other, pair);
        case EKind::Enemy:
        case EKind::AttackableDoor:
            return true;
        default:
            return false;
    }
}

float GetAttackReach(uint32_t otherRace, bool otherIsNPC, bool bowMode, float bowBonus) {
    // The two race ranges win over the NPC and bow cases. Example: a bow with bonus 100 reaches
    // 2500 against a player.
    if ((otherRace >= 20047 && otherRace <= 20059) || (otherRace >= 30301 && otherRace <= 30305)) return 100.0f;
    if (otherIsNPC) return 500.0f;
    if (bowMode) return kBowRange + bowBonus;
    return 150.0f;
}

// Example: at 500 units the band is 50 - 20 = 30 degrees either side; from 1000 on it stays 10.
float GetNearestTargetBand(float distance) { return 50.0f - 0.04f * std::min(distance, 1000.0f); }

float GetSightBand(float distance) { return 40.0f - 0.02f * std::min(distance, 1000.0f); }

bool IsWithinBand(float rotation, float centre, float band) {
    // fmod keeps the sign of its first argument; the two steps fold the result into [-180, 180].
    // Example: rotation 10, centre 350 gives -340, folded to 20.
    float difference = std::fmod(rotation - centre, 360.0f);
    if (difference > 180.0f) difference -= 360.0f;
    if (difference < -180.0f) difference += 360.0f;
    return std::fabs(difference) <= band;
}

std::vector<size_t> SortByDistance(std::span<const SCandidate> candidates) {
    std::vector<size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return candidates[a].distance < candidates[b].distance; });
    return order;
}

int FindNearest(std::span<const SCandidate> candidates, float maxDistance, float ownRotation) {
    for (size_t index : SortByDistance(candidates)) {
        const SCandidate& candidate = candidates[index];
        // Candidates come nearest first, so the first one past the limit ends the search, while
        // one outside its band is only skipped.
        if (candidate.distance > maxDistance) break;
        if (IsWithinBand(candidate.rotationTowards, ownRotation, GetNearestTargetBand(candidate.distance)))
            return static_cast<int>(index);
    }
    return -1;
}

std::vector<size_t> FindInSight(std::span<const SCandidate> candidates, float referenceRotation) {
    std::vector<size_t> found;
    for (size_t index : SortByDistance(candidates)) {
        const SCandidate& candidate = candidates[index];
        if (candidate.withinReach &&
            IsWithinBand(candidate.rotationTowards, referenceRotation, GetSightBand(candidate.distance)))
            found.push_back(index);
    }
    return found;
}

std::vector<size_t> FindInRange(std::span<const SCandidate> candidates) {
    std::vector<size_t> found;
    for (size_t index : SortByDistance(candidates))
        if (candidates[index].withinReach) found.push_back(index);
    return found;
}

}  // namespace InstanceAttackRules
