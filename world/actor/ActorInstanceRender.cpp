// The actor's render modes.
#include "world/actor/ActorInstance.h"

// CActorInstance::OnRender: the material colour and the four render modes come with the
// rendering code; until then the parts draw as a plain model instance does.
void CActorInstance::OnRender() { CGraphicThingInstance::OnRender(); }
