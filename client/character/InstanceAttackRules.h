#pragma once
// Who may attack whom, how far an attack reaches and which characters lie in front of an
// attacker: pure rules over plain facts the character instance gathers about itself, the other
// character and the pair. No state.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace InstanceAttackRules {

enum EPKMode : uint8_t {
    PK_MODE_PEACE = 0,
    PK_MODE_REVENGE = 1,
    PK_MODE_FREE = 2,
    PK_MODE_PROTECT = 3,
    PK_MODE_GUILD = 4,
};

// Alignment types: good, neutral, evil.
enum EAlignmentType : uint32_t { ALIGNMENT_TYPE_GOOD = 0, ALIGNMENT_TYPE_NEUTRAL = 1, ALIGNMENT_TYPE_EVIL = 2 };

enum class EKind : uint8_t { Player, Stone, Enemy, NPC, Building, AttackableDoor, Other };

// One side of an attack.
struct SSide {
    uint32_t vid = 0;
    EKind kind = EKind::Other;
    bool transformed = false;
    uint32_t duelMode = 0;  // 0 none, 1 starting, 2 duelling
    uint8_t pkMode = PK_MODE_PEACE;
    uint32_t guildId = 0;
    uint32_t empire = 0;
    bool gameMaster = false;
    bool pkNamed = false;
    uint32_t alignmentType = ALIGNMENT_TYPE_NEUTRAL;
};

// What holds between the attacker and the other.
struct SPairFacts {
    bool observer = false;   // the attacker is the main instance and the player only watches
    bool sameParty = false;  // the other is in the attacker's party
    bool duelPair = false;
    bool pvpPair = false;
    bool guildWar = false;
};

// The other has no empire, either is a game master, or both empires are equal.
bool IsSameEmpire(const SSide& self, const SSide& other);
bool IsAttackable(const SSide& self, const SSide& other, const SPairFacts& pair);

// How far an attack on a character of the race reaches.
inline constexpr float kBowRange = 2400.0f;
float GetAttackReach(uint32_t otherRace, bool otherIsNPC, bool bowMode, float bowBonus);

// The half-widths, in degrees, of the band in front of the attacker that the nearest-target and
// in-sight searches accept at a distance.
float GetNearestTargetBand(float distance);
float GetSightBand(float distance);
// The rotation (degrees, any range) lies within the band around the centre, both taken on the circle.
bool IsWithinBand(float rotation, float centre, float band);

// A candidate of a target search, in the character manager's order.
struct SCandidate {
    float distance = 0.0f;         // ground distance from the attacker
    float rotationTowards = 0.0f;  // the rotation from the attacker towards it
    bool withinReach = true;       // inside the target-sphere reach (in-sight and in-range searches)
};

// Indices of candidates, nearest first; equal distances keep the given order.
std::vector<size_t> SortByDistance(std::span<const SCandidate> candidates);
// The nearest candidate at most the distance away within the nearest-target band around the
// attacker's rotation; -1 when there is none.
int FindNearest(std::span<const SCandidate> candidates, float maxDistance, float ownRotation);
// Candidates within reach inside the sight band around the rotation towards the reference, nearest first.
std::vector<size_t> FindInSight(std::span<const SCandidate> candidates, float referenceRotation);
// Candidates within reach, nearest first.
std::vector<size_t> FindInRange(std::span<const SCandidate> candidates);

}  // namespace InstanceAttackRules
