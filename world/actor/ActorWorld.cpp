/*
 * Keeps one registered physics world and one registered object manager as plain pointers, plus one
 * map-name query. Each constructor overwrites the pointer, and each destructor clears it only if
 * it still points at itself, so destroying an older object never unregisters a newer one. The
 * ActorWorld functions answer through whatever is registered and fall back to false or an empty
 * string.
 */
#include "world/actor/ActorWorld.h"

#include <utility>

namespace {
IPhysicsWorld* g_physicsWorld = nullptr;
IObjectManager* g_objectManager = nullptr;

// A function-local static is built on first use, so a query set during another file's static
// initialisation still finds it constructed.
std::function<std::string()>& WarpMapNameQuery() {
    static std::function<std::string()> query;
    return query;
}
}  // namespace

IPhysicsWorld::IPhysicsWorld() { g_physicsWorld = this; }

IPhysicsWorld::~IPhysicsWorld() {
    // A newer registrant may already have replaced this one, and its pointer must survive.
    if (g_physicsWorld == this) g_physicsWorld = nullptr;
}

IPhysicsWorld* IPhysicsWorld::GetPhysicsWorld() { return g_physicsWorld; }

IObjectManager::IObjectManager() { g_objectManager = this; }

IObjectManager::~IObjectManager() {
    if (g_objectManager == this) g_objectManager = nullptr;
}

IObjectManager* IObjectManager::GetObjectManager() { return g_objectManager; }

namespace ActorWorld {

void SetWarpMapNameQuery(std::function<std::string()> query) { WarpMapNameQuery() = std::move(query); }

std::string GetWarpMapName() {
    const std::function<std::string()>& query = WarpMapNameQuery();
    return query ? query() : std::string();
}

bool IsPhysicalCollision(const D3DXVECTOR3& point) {
    IPhysicsWorld* world = IPhysicsWorld::GetPhysicsWorld();
    return world && world->isPhysicalCollision(point);
}

bool IsBlock(int x, int y) {
    IBackground* background = IBackground::InstancePtr();
    return background && background->IsBlock(x, y);
}

}  // namespace ActorWorld
