#pragma once
// The mini map as the layers below it reach it: the background loads the atlas of the map a warp
// arrived at, and the player asks which guild land it stands on. The features' mini map
// implements it.
#include <cstdint>

#include "engine/base/Singleton.h"

class IAbstractMiniMap : public TAbstractSingleton<IAbstractMiniMap> {
public:
    // The current map's atlas picture, geometry and NPC and warp marks; false without a map.
    virtual bool LoadAtlas() = 0;
    // The guild id of the first guild land holding the point (bounds inclusive), 0xFFFFFFFF for
    // none.
    virtual uint32_t GetGuildAreaID(uint32_t x, uint32_t y) const = 0;
};
