#pragma once
// Where the main character stands, for the motion events that affect only what is near it: a
// screen shake reaches the screen only from an actor within the event's range of that point.
// Owned by the application, which moves the centre every game update.
#include <cstdint>

#include "engine/base/Singleton.h"
#include "engine/graphics/Screen.h"
#include "platform/d3d8/D3DX8Math.h"

class CActorInstance;
namespace NMotionEvent {
struct SMotionEventDataScreenWaving;
}

class CGameEventManager : public CSingleton<CGameEventManager>, public CScreen {
public:
    CGameEventManager();
    ~CGameEventManager() override;
    CGameEventManager(const CGameEventManager&) = delete;
    CGameEventManager& operator=(const CGameEventManager&) = delete;

    // A pixel position (y negated against the world).
    void SetCenterPosition(float x, float y, float z);
    const D3DXVECTOR3& GetCenterPosition() const { return m_centerPosition; }
    // The frame's step: nothing happens in it.
    void Update() {}

    // Shakes the screen for the event's time and power when the actor is within the event's
    // range of the centre (a range of 0 only at the centre itself).
    void ProcessEventScreenWaving(CActorInstance* actor, const NMotionEvent::SMotionEventDataScreenWaving& event);
    // The same for an actor standing at the world position.
    void ProcessEventScreenWaving(const D3DXVECTOR3& actorPosition,
                                  const NMotionEvent::SMotionEventDataScreenWaving& event);

private:
    D3DXVECTOR3 m_centerPosition{0.0f, 0.0f, 0.0f};  // world
};
