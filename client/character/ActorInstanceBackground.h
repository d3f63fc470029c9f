#pragma once
// The program's one background as the actors see it: the block flag of the ground under a
// point, read from the current map. The background makes one over its map manager and keeps it
// while it lives; the character instances read the ground heights through the same map.
#include "world/actor/ActorWorld.h"

class CMapManager;

class CActorInstanceBackground : public IBackground {
public:
    explicit CActorInstanceBackground(CMapManager& map);
    ~CActorInstanceBackground() override;

    // Terrain attribute flag 1 (block) at the map position; false while no map is ready.
    bool IsBlock(int x, int y) override;

    // The map of the registered background, null while there is none.
    static CMapManager* GetMapManager();

private:
    static inline CActorInstanceBackground* ms_instance = nullptr;
    CMapManager& m_map;
};
