#pragma once
// What the actors ask of the world around them. The map, the background and the character
// manager implement these and register while they live; with none registered nothing blocks,
// pushes are not resolved and the map name is empty.
#include <functional>
#include <string>

#include "engine/base/Singleton.h"
#include "platform/d3d8/D3DX8Math.h"

class CActorInstance;

// The map's test of a world point that a push or knock-back would move an actor to.
class IPhysicsWorld {
public:
    // Registers this object (a later one takes the place of an earlier one).
    IPhysicsWorld();
    // Clears the registration if it is still this object's.
    virtual ~IPhysicsWorld();
    IPhysicsWorld(const IPhysicsWorld&) = delete;
    IPhysicsWorld& operator=(const IPhysicsWorld&) = delete;

    // True when the point is blocked.
    virtual bool isPhysicalCollision(const D3DXVECTOR3& point) = 0;

    static IPhysicsWorld* GetPhysicsWorld();
};

// The background's block flag at integer x and integer -y of a world point (warp events).
class IBackground : public TAbstractSingleton<IBackground> {
public:
    virtual bool IsBlock(int x, int y) = 0;
};

// The character manager, told when an actor's push has ended.
class IObjectManager {
public:
    IObjectManager();
    virtual ~IObjectManager();
    IObjectManager(const IObjectManager&) = delete;
    IObjectManager& operator=(const IObjectManager&) = delete;

    virtual void ResolveActorCollision(CActorInstance* actor) = 0;

    static IObjectManager* GetObjectManager();
};

namespace ActorWorld {
// The background registers how the current map's name is read (an empty function unregisters).
void SetWarpMapNameQuery(std::function<std::string()> query);
// The current map's name; empty without a registered query.
std::string GetWarpMapName();
// False without a registered physics world.
bool IsPhysicalCollision(const D3DXVECTOR3& point);
// False without a registered background.
bool IsBlock(int x, int y);
}  // namespace ActorWorld
