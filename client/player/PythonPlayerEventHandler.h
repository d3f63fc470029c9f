#pragma once
// The main character's actor reports its own moves, attacks, skills, hits and affect changes
// here; they become state messages for the server (throttled, so a walk does not flood the
// link), the victims its hits pushed back are sent once a frame, and the bow shots' aiming and
// shooting go out through the bow fly handler. One instance, made on first use. Main thread only.
#include <cstdint>
#include <vector>

#include "client/base/GameSenders.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/FlyTarget.h"

class CInstanceBase;

class CPythonPlayerEventHandler : public CActorInstance::IEventHandler {
public:
    // Aims and fires the normal bow shots of the main character. It keeps the VIDs of the shooter
    // and the target, not the instances (which the pool reuses), and finds them when asked.
    class CNormalBowAttack_FlyEventHandler_AutoClear : public IFlyEventHandler {
    public:
        void Set(CPythonPlayerEventHandler* owner, CInstanceBase* shooter, CInstanceBase* target);
        uint32_t GetShooterVID() const { return m_shooterVid; }
        uint32_t GetTargetVID() const { return m_targetVid; }

        // A target that is gone sends nothing.
        void OnSetFlyTarget() override;
        void OnShoot(uint32_t value) override;

    private:
        CPythonPlayerEventHandler* m_owner = nullptr;
        uint32_t m_shooterVid = 0;
        uint32_t m_targetVid = 0;
    };

    static CPythonPlayerEventHandler& GetSingleton();

    void OnSyncing(const CActorInstance::SActorState& state) override;
    void OnWaiting(const CActorInstance::SActorState& state) override;
    void OnMoving(const CActorInstance::SActorState& state) override;
    void OnMove(const CActorInstance::SActorState& state) override;
    void OnStop(const CActorInstance::SActorState& state) override;
    void OnWarp(const CActorInstance::SActorState& state) override;
    void OnSetAffect(uint32_t affect) override;
    void OnResetAffect(uint32_t affect) override;
    void OnClearAffects() override;
    void OnAttack(const CActorInstance::SActorState& state, uint32_t motionIndex) override;
    void OnUseSkill(const CActorInstance::SActorState& state, uint32_t skillMotionIndex, uint32_t argument) override;
    void OnHit(uint32_t attackType, CActorInstance* victim, uint32_t sendFlag) override;
    void OnChangeShape() override;

    // Sends the victims gathered since the last flush, as several messages when one cannot hold
    // them all, and empties the list.
    void FlushVictimList();
    size_t GetVictimCount() const { return m_victims.size(); }
    CNormalBowAttack_FlyEventHandler_AutoClear& GetNormalBowAttackFlyEventHandler() { return m_bowHandler; }

private:
    void __SendState(const CActorInstance::SActorState& state, uint8_t function, uint8_t argument);

    std::vector<TSyncPositionElement> m_victims;
    uint32_t m_nextWaitingTime = 0;  // application milliseconds
    uint32_t m_nextMovingTime = 0;
    D3DXVECTOR3 m_lastSyncedPosition{0.0f, 0.0f, 0.0f};
    CNormalBowAttack_FlyEventHandler_AutoClear m_bowHandler;
};
