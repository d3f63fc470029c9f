#pragma once
// What the actor motion, combo and hit tests share: a race whose motions are one-second motion
// files with small scripts (waits, moves, damage, knock-down, death, a normal attack with its
// weapon samples, three combo steps, a looping skill, variants), a fixed-step game clock, a
// recording event handler, and a door into the actor for the state the frame loop builds.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Timer.h"
#include "tools/model/ModelFixtures.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/BossRace.h"
#include "world/actor/RaceManager.h"
#include "world/actor/tests/RaceTestSupport.h"

struct ActorMotionTestAccess {
    static CActorInstance::SPlayingMotion& Playing(CActorInstance& actor) { return actor.playingMotion; }
    static std::deque<CActorInstance::SQueuedMotion>& Queue(CActorInstance& actor) { return actor.queuedMotions; }
    static uint16_t MotionIndex(const CActorInstance& actor) { return actor.__GetCurrentMotionIndex(); }
    static bool Reserved(const CActorInstance& actor) { return actor.comboInputReserved; }
    static bool Deferred(const CActorInstance& actor) { return actor.comboInputDeferred; }
    static uint32_t ShakeUntil(const CActorInstance& actor) { return actor.shakeUntil; }
    static float ImmuneUntil(const CActorInstance& actor) { return actor.immuneUntil; }
    static const CFlyTarget& FlyTarget(const CActorInstance& actor) { return actor.flyTarget; }
    static void SetPosition(CActorInstance& actor, const D3DXVECTOR3& world) { actor.SetPosition(world); }
    static void SetRace(CActorInstance& actor, uint32_t race) { actor.race = race; }
    // One defending sphere at the actor's position, as its bones would place it.
    static void AddDefendingSphere(CActorInstance& actor, float radius) {
        CActorInstance::SCollisionSphereGroup group;
        SMovingSphere sphere;
        sphere.position = sphere.lastPosition = actor.worldPosition;
        sphere.radius = radius;
        group.spheres.push_back(sphere);
        actor.defendingSpheres.push_back(group);
    }
    static void SetSplashArea(CActorInstance& actor, const NMotionEvent::SMotionEventDataAttack& event) {
        actor.__SetSplashArea(event);
    }
    static void Hit(CActorInstance& attacker, const NRaceData::SAttackData& data, CActorInstance& victim) {
        attacker.__ProcessSucceedingAttacking(data, victim, victim.worldPosition, 0, 1);
    }
    static bool CanPush(const CActorInstance& attacker, CActorInstance& victim) {
        return attacker.__CanPushDestActor(victim);
    }
};

namespace actortest {

// The race the tests play; its boss twin and a plain monster for the rank query.
constexpr uint32_t kRace = 101;
constexpr uint32_t kBossRace = 102;
constexpr uint32_t kPlainRace = 103;

// The normal attack's hit window and its weapon: from the actor out 350 units along -y, one
// sample every 10 ms.
constexpr float kHitStart = 0.1f;
constexpr float kHitEnd = 0.9f;
constexpr float kWeaponReach = 350.0f;
constexpr float kInvisibleTime = 0.2f;
// Combo input windows in motion seconds.
constexpr float kPreInput = 0.2f;
constexpr float kDirectInput = 0.4f;
constexpr float kInputLimit = 0.8f;
// The looping skill's loop section.
constexpr float kLoopStart = 0.2f;
constexpr float kLoopEnd = 0.6f;

class CRecordingEventHandler : public CActorInstance::IEventHandler {
public:
    void OnSyncing(const CActorInstance::SActorState&) override {}
    void OnWaiting(const CActorInstance::SActorState&) override {}
    void OnMoving(const CActorInstance::SActorState&) override {}
    void OnMove(const CActorInstance::SActorState&) override { ++moves; }
    void OnStop(const CActorInstance::SActorState&) override { ++stops; }
    void OnWarp(const CActorInstance::SActorState&) override {}
    void OnSetAffect(uint32_t) override {}
    void OnResetAffect(uint32_t) override {}
    void OnClearAffects() override {}
    void OnAttack(const CActorInstance::SActorState&, uint32_t motion) override { attacks.push_back(motion); }
    void OnUseSkill(const CActorInstance::SActorState&, uint32_t, uint32_t) override {}
    void OnHit(uint32_t, CActorInstance* victim, uint32_t) override { hits.push_back(victim); }
    void OnChangeShape() override {}

    int moves = 0;
    int stops = 0;
    std::vector<uint32_t> attacks;
    std::vector<CActorInstance*> hits;
};

inline std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// The weapon samples: the tip (written second) reaches kWeaponReach along -y, the base sits at
// the actor.
inline std::string WeaponSamples() {
    std::string list = "HitPosition";
    for (int step = 0; step <= 100; ++step) {
        const float time = static_cast<float>(step) * 0.01f;
        list += " " + Number(time) + " 0 0 0 0 " + Number(-kWeaponReach) + " 0";
    }
    return list + "\n";
}

inline std::string AttackingData(int motionType, int hittingType) {
    return "Group AttackingData\n{\nAttackType 0\nHittingType " + std::to_string(hittingType) +
           "\nStiffenTime 0\nInvisibleTime " + Number(kInvisibleTime) + "\nExternalForce 0\nMotionType " +
           std::to_string(motionType) + "\nHitDataCount 1\nGroup HitData00\n{\nAttackingStartTime " +
           Number(kHitStart) + "\nAttackingEndTime " + Number(kHitEnd) + "\n" + WeaponSamples() + "}\n}\n";
}

inline std::string ComboInputData() {
    return "Group ComboInputData\n{\nPreInputTime " + Number(kPreInput) + "\nDirectInputTime " + Number(kDirectInput) +
           "\nInputLimitTime " + Number(kInputLimit) + "\n}\n";
}

inline std::string LoopData(int loops) {
    return "Group LoopData\n{\nMotionLoopCount " + std::to_string(loops) + "\nLoopStartTime " + Number(kLoopStart) +
           "\nLoopEndTime " + Number(kLoopEnd) + "\n}\n";
}

class ActorTest : public racetest::RaceFilesTest {
protected:
    ActorTest() {
        const std::string motionFile = "d:/dorn work/t/motion.gr2";
        const std::string plain = racetest::MotionScript(motionFile);
        Serve({{motionFile, racetest::MotionModelFile()},
               {"d:/dorn work/t/plain.msa", plain},
               {"d:/dorn work/t/attack.msa", racetest::MotionScript(motionFile, AttackingData(1, 2))},
               {"d:/dorn work/t/combo.msa", racetest::MotionScript(motionFile, AttackingData(2, 2) + ComboInputData())},
               {"d:/dorn work/t/skill.msa", racetest::MotionScript(motionFile, LoopData(1))}});
        m_timer.SetRealTimeMode(false);
        ActorWorld::SetMonsterRankQuery([](uint32_t race, uint8_t* rank) {
            if (race != kBossRace && race != kPlainRace) return false;
            *rank = race == kBossRace ? 4 : 1;
            return true;
        });
        for (uint32_t race : {kRace, kBossRace, kPlainRace}) BuildRace(race);
    }
    ~ActorTest() override { ActorWorld::SetMonsterRankQuery({}); }

    void BuildRace(uint32_t raceNumber) {
        m_races.CreateRace(raceNumber);
        CRaceData* race = nullptr;
        ASSERT_TRUE(m_races.GetRaceDataPointer(raceNumber, &race));
        for (uint16_t mode : {MOTION_MODE_GENERAL, MOTION_MODE_BOW, MOTION_MODE_HORSE}) race->RegisterMotionMode(mode);
        const auto add = [&](uint16_t index, const char* script, uint8_t percentage = 100) {
            ASSERT_NE(race->RegisterMotionData(MOTION_MODE_GENERAL, index,
                                               (std::string("d:/dorn work/t/") + script).c_str(), percentage),
                      nullptr);
        };
        for (uint16_t index : {MOTION_WAIT, MOTION_WALK, MOTION_RUN, MOTION_DAMAGE, MOTION_DAMAGE_BACK,
                               MOTION_DAMAGE_FLYING, MOTION_DAMAGE_FLYING_BACK, MOTION_STAND_UP, MOTION_STAND_UP_BACK,
                               MOTION_DEAD, MOTION_DEAD_BACK, MOTION_INTRO_SELECTED, MOTION_INTRO_NOT_SELECTED})
            add(index, "plain.msa");
        add(MOTION_NORMAL_ATTACK, "attack.msa");
        for (uint16_t index : {MOTION_COMBO_ATTACK_1, MOTION_COMBO_ATTACK_2, MOTION_COMBO_ATTACK_3})
            add(index, "combo.msa");
        add(MOTION_SKILL, "skill.msa");
        // Variants: 30/70, and 40/40 leaving a fifth to the key as asked.
        add(MOTION_CLAP, "plain.msa", 30);
        add(MOTION_CLAP, "plain.msa", 70);
        add(MOTION_CHEERS_1, "plain.msa", 40);
        add(MOTION_CHEERS_1, "plain.msa", 40);
        race->RegisterNormalAttack(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK);
        for (uint16_t mode : {MOTION_MODE_GENERAL, MOTION_MODE_BOW, MOTION_MODE_HORSE}) {
            race->ReserveComboAttack(mode, 0, 3);
            for (uint32_t step = 0; step < 3; ++step) race->RegisterCombo(mode, 0, step, MOTION_COMBO_ATTACK_1 + step);
        }
    }

    // An actor of the race, waiting, with the recording handler.
    std::unique_ptr<CActorInstance> MakeActor(uint32_t type = CActorInstance::INSTANCE_TYPE_ENEMY,
                                              uint32_t raceNumber = kRace) {
        auto actor = std::make_unique<CActorInstance>();
        actor->SetActorType(type);
        EXPECT_TRUE(actor->SetRace(raceNumber));
        actor->SetEventHandler(&m_events);
        EXPECT_TRUE(actor->SetLoopMotion(MOTION_WAIT, 0.0f));
        return actor;
    }

    // The motion clock moves to the time and the actor takes one motion update.
    static void UpdateAt(CActorInstance& actor, float clock) {
        actor.SetLocalTime(clock);
        actor.UpdateMotion(false);
    }
    // The motion clock runs in 1/60 s frames up to the time, updating each frame.
    static void RunUntil(CActorInstance& actor, float clock) {
        while (actor.GetLocalTime() + 1.0f / 60.0f <= clock) UpdateAt(actor, actor.GetLocalTime() + 1.0f / 60.0f);
    }

    static uint16_t Index(const CActorInstance& actor) { return ActorMotionTestAccess::MotionIndex(actor); }

    CTimer m_timer;
    CRaceManager m_races;
    CRecordingEventHandler m_events;
};

}  // namespace actortest
