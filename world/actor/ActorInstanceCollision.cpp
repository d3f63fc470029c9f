// The actor's body and defending spheres and the tests made with them.
#include "world/actor/ActorInstance.h"

// CActorInstance::TestBodyCollision: the body spheres come with the collision code; until then
// no sphere meets this actor.
bool CActorInstance::TestBodyCollision(const SMovingSphere& /*sphere*/) { return false; }
