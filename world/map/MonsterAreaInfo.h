#pragma once
// A monster area of the map: a rectangle round an origin, names and values of what spawns
// there, spawn points inside it and the direction the monsters face. The outdoor map keeps the
// records in use and a free list; it resets and frees them when it is destroyed.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d8/D3DX8Math.h"

class CMonsterAreaInfo {
public:
    // 0: a random multiple of 45 degrees; 1 or above 8: none (0 degrees); 2..8: 45..315.
    enum EDirection : uint8_t { DIR_RANDOM = 0, DIR_NONE = 1, DIR_LAST = 8 };

    struct SPoint {
        int32_t x = 0;
        int32_t y = 0;
    };

    CMonsterAreaInfo() { Reset(); }

    // Origin and half sizes -1, counters and values 0, unnamed, no spawn points, no direction.
    void Reset();

    // The rectangle origin +- half size on each axis.
    void SetOrigin(int32_t x, int32_t y);
    void SetSize(int32_t halfWidth, int32_t halfHeight);
    // `count` random points of the rectangle, drawn through GetRandom.
    void SetSpawnCount(uint32_t count);
    // The direction vector is (0, 1) turned about z by minus the kind's angle.
    void SetDirection(uint8_t kind);

    int32_t GetLeft() const { return m_originX - m_halfWidth; }
    int32_t GetTop() const { return m_originY - m_halfHeight; }
    int32_t GetRight() const { return m_originX + m_halfWidth; }
    int32_t GetBottom() const { return m_originY + m_halfHeight; }
    const std::string& GetName(uint32_t index) const { return m_names[index < 3 ? index : 0]; }
    uint8_t GetDirection() const { return m_direction; }
    const D3DXVECTOR2& GetDirectionVector() const { return m_directionVector; }
    const std::vector<SPoint>& GetSpawnPoints() const { return m_spawnPoints; }

private:
    int32_t m_originX = -1;
    int32_t m_originY = -1;
    int32_t m_halfWidth = -1;
    int32_t m_halfHeight = -1;
    int32_t m_counters[2] = {};
    std::string m_names[3];
    int32_t m_values[2] = {};
    uint8_t m_direction = DIR_NONE;
    D3DXVECTOR2 m_directionVector{0.0f, 1.0f};
    std::vector<SPoint> m_spawnPoints;
};
