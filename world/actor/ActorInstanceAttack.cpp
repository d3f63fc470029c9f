// The actor's attacks, combos and hit reactions.
#include "world/actor/ActorInstance.h"

// CActorInstance::OnShootDamage: the projectile hit reaction (__ProcessShakeReaction, Die, the
// damage motion) comes with the attack code; until then a projectile hit shows nothing.
void CActorInstance::OnShootDamage() {}
