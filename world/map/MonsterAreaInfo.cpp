/*
 * Fills a monster area record. Reset returns every field to its empty state, SetOrigin and SetSize
 * fix the rectangle, and SetSpawnCount draws points inside that rectangle, so it must run after
 * them to use the new bounds. SetDirection turns a direction kind into an angle and a unit vector.
 */
#include "world/map/MonsterAreaInfo.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Random.h"

namespace {

// "이름없음" ("no name") in code page 949.
constexpr const char kUnnamed[] = "\xC0\xCC\xB8\xA7\xBE\xF8\xC0\xBD";

// A random value of [low, high], whichever order they come in.
int32_t RandomBetween(int32_t low, int32_t high) {
    // The swap lets reversed bounds still give a range: after Reset, origin -1 and half size -1
    // make left 0 and right -2, drawn as [-2, 0].
    if (high < low) std::swap(low, high);
    // Computed in 64 bits because the difference of two int32 bounds can overflow int32.
    const int64_t span = static_cast<int64_t>(high) - low;
    return static_cast<int32_t>(
        low + static_cast<int64_t>(GetRandom(0, static_cast<uint32_t>(std::min<int64_t>(span, UINT32_MAX)))));
}

}  // namespace

void CMonsterAreaInfo::Reset() {
    m_originX = m_originY = -1;
    m_halfWidth = m_halfHeight = -1;
    m_counters[0] = m_counters[1] = 0;
    for (std::string& name : m_names) name = kUnnamed;
    m_values[0] = m_values[1] = 0;
    // The rectangle is already at -1 here, and a count of 0 only clears the points.
    SetSpawnCount(0);
    SetDirection(DIR_NONE);
}

void CMonsterAreaInfo::SetOrigin(int32_t x, int32_t y) {
    m_originX = x;
    m_originY = y;
}

void CMonsterAreaInfo::SetSize(int32_t halfWidth, int32_t halfHeight) {
    m_halfWidth = halfWidth;
    m_halfHeight = halfHeight;
}

void CMonsterAreaInfo::SetSpawnCount(uint32_t count) {
    m_spawnPoints.clear();
    m_spawnPoints.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        SPoint point;
        point.x = RandomBetween(GetLeft(), GetRight());
        point.y = RandomBetween(GetTop(), GetBottom());
        m_spawnPoints.push_back(point);
    }
}

void CMonsterAreaInfo::SetDirection(uint8_t kind) {
    m_direction = kind;
    float degrees = 0.0f;
    // Kind 3 gives 45 * 2 = 90 degrees, so the angle is -90 degrees and the vector is (-sin, cos)
    // = (1, 0).
    if (kind == DIR_RANDOM)
        degrees = 45.0f * static_cast<float>(GetRandom(0, 7));
    else if (kind > DIR_NONE && kind <= DIR_LAST)
        degrees = 45.0f * static_cast<float>(kind - DIR_NONE);
    // (0, 1) turned about z by -degrees, as a row vector times the rotation matrix.
    const float angle = D3DXToRadian(-degrees);
    m_directionVector = D3DXVECTOR2(-std::sin(angle), std::cos(angle));
}
