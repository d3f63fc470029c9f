#pragma once
// The ground a projectile can fly into. The map implements it; the application hands it to the
// flying manager. Without one, projectiles never hit the terrain.
class IFlyTerrain {
public:
    virtual ~IFlyTerrain() = default;

    // The terrain height alone (no buildings, no water) at a map position; the caller passes the
    // y it holds, the implementation reads |y|.
    virtual float GetTerrainHeight(float x, float y) = 0;
};
