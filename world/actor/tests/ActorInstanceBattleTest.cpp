// Hit tests (weapon samples and attack events), what a hit does to the victim, and the boss rule.
#include <gtest/gtest.h>

#include "world/actor/ActorWorld.h"
#include "world/actor/tests/ActorMotionTestSupport.h"

namespace {

using actortest::ActorTest;
using Access = ActorMotionTestAccess;

// BattleTest keeps its victims in m_victims and makes attackers at the origin, so each test only
// has to place victims and set clocks.
class BattleTest : public ActorTest {
protected:
    BattleTest() {
        m_timer.Advance();  // one fixed step: the weapon samples of the last 17 ms count
    }

    // A victim at the world point with one defending sphere.
    CActorInstance& Victim(const D3DXVECTOR3& position, uint32_t raceNumber = actortest::kPlainRace,
                           float radius = 30.0f) {
        // Each victim lives on the heap behind a unique_ptr, so the reference returned below stays
        // valid when later push_back calls reallocate the vector.
        m_victims.push_back(MakeActor(CActorInstance::INSTANCE_TYPE_ENEMY, raceNumber));
        CActorInstance& victim = *m_victims.back();
        Access::SetPosition(victim, position);
        Access::AddDefendingSphere(victim, radius);
        return victim;
    }

    // An attacker at the origin facing rotation 0, in the motion, its clock at the time.
    std::unique_ptr<CActorInstance> Attacker(uint16_t motion, float clock) {
        auto attacker = MakeActor();
        // The attacker gets a nonzero virtual ID, which the hit code can record on its victims.
        attacker->SetVirtualID(7);
        EXPECT_TRUE(attacker->InterceptOnceMotion(motion));
        attacker->SetLocalTime(clock);
        return attacker;
    }

    // Tests the victims in insertion order and counts the hits. A second call returns 0 for
    // victims already struck by the same event, as the attack-event test checks.
    int HitsOn(CActorInstance& attacker) {
        int hits = 0;
        for (auto& victim : m_victims) hits += attacker.TestAttackCollision(*victim) ? 1 : 0;
        return hits;
    }

    std::vector<std::unique_ptr<CActorInstance>> m_victims;
};

// Both victims stand at the same spot, 400 units out on -y, which is where an attacker at rotation
// 0 swings. Only the boss race is reached there.
TEST_F(BattleTest, AtFourHundredUnitsOnlyABossIsReached) {
    auto attacker = Attacker(MOTION_NORMAL_ATTACK, 0.5f);
    CActorInstance& plain = Victim(D3DXVECTOR3(0.0f, -400.0f, 0.0f));
    CActorInstance& boss = Victim(D3DXVECTOR3(0.0f, -400.0f, 0.0f), actortest::kBossRace);
    EXPECT_FALSE(attacker->TestAttackCollision(plain));
    EXPECT_TRUE(attacker->TestAttackCollision(boss));
    EXPECT_EQ(m_events.hits, (std::vector<CActorInstance*>{&boss}));

    EXPECT_FALSE(IsBossRace(actortest::kPlainRace));
    EXPECT_TRUE(IsBossRace(actortest::kBossRace));
    // A race missing from the rank table is not a boss.
    EXPECT_FALSE(IsBossRace(2493));  // not in the table
    // Clearing the rank query with an empty value means IsBossRace finds no bosses at all, even
    // for the boss race.
    ActorWorld::SetMonsterRankQuery({});
    EXPECT_FALSE(IsBossRace(actortest::kBossRace));  // nothing registered: no bosses
}

TEST_F(BattleTest, OutsideTheHitWindowOrPastTheWeaponNothingIsHit) {
    CActorInstance& near = Victim(D3DXVECTOR3(0.0f, -200.0f, 0.0f));
    CActorInstance& aside = Victim(D3DXVECTOR3(200.0f, 0.0f, 0.0f));
    // With its clock exactly at kHitStart, the attacker hits nothing, even a victim in reach at
    // 200 units.
    auto early = Attacker(MOTION_NORMAL_ATTACK, actortest::kHitStart);
    EXPECT_FALSE(early->TestAttackCollision(near));
    auto inWindow = Attacker(MOTION_NORMAL_ATTACK, 0.5f);
    EXPECT_FALSE(inWindow->TestAttackCollision(aside));
    EXPECT_TRUE(inWindow->TestAttackCollision(near));
    // Turned a quarter, the weapon sweeps where the other victim stands.
    auto turned = Attacker(MOTION_NORMAL_ATTACK, 0.5f);
    // A quarter turn swings the weapon from -y onto +x, so the two victims swap which one is hit.
    turned->SetRotation(90.0f);
    EXPECT_TRUE(turned->TestAttackCollision(aside));
    EXPECT_FALSE(turned->TestAttackCollision(near));
}

// Compares a normal attack with a combo step against the same victim. Both miss inside the
// invisible time, but only the normal attack hits again once it has passed.
TEST_F(BattleTest, ANormalAttackHitsAgainAfterTheInvisibleTimeAComboStepOnce) {
    struct Case {
        uint16_t motion;
        bool hitsAgain;
    } cases[] = {{MOTION_NORMAL_ATTACK, true}, {MOTION_COMBO_ATTACK_1, false}};
    for (const Case& c : cases) {
        CActorInstance& victim = Victim(D3DXVECTOR3(0.0f, -200.0f, 0.0f));
        auto attacker = Attacker(c.motion, 0.3f);
        EXPECT_TRUE(attacker->TestAttackCollision(victim)) << c.motion;
        // Times are relative to the first hit at 0.3 s: 0.05 s before the invisible time ends and
        // 0.05 s after.
        attacker->SetLocalTime(0.3f + actortest::kInvisibleTime - 0.05f);
        EXPECT_FALSE(attacker->TestAttackCollision(victim)) << c.motion;
        attacker->SetLocalTime(0.3f + actortest::kInvisibleTime + 0.05f);
        EXPECT_EQ(attacker->TestAttackCollision(victim), c.hitsAgain) << c.motion;
    }
}

TEST_F(BattleTest, DeadAndImmuneVictimsAreNotHit) {
    CActorInstance& dead = Victim(D3DXVECTOR3(0.0f, -100.0f, 0.0f));
    dead.Die();
    CActorInstance& victim = Victim(D3DXVECTOR3(0.0f, -200.0f, 0.0f));
    auto attacker = Attacker(MOTION_NORMAL_ATTACK, 0.3f);
    attacker->SetMainActor();  // the player's hits make the victim immune for the invisible time
    EXPECT_FALSE(attacker->TestAttackCollision(dead));
    // The immunity end is measured on the shared timer, m_timer, not on the attacker's local
    // clock.
    EXPECT_TRUE(attacker->TestAttackCollision(victim));
    EXPECT_FLOAT_EQ(Access::ImmuneUntil(victim), m_timer.GetCurrentSecond() + actortest::kInvisibleTime);
    attacker->SetLocalTime(0.3f + actortest::kInvisibleTime + 0.05f);
    // Moving the attacker's local clock does not advance m_timer, so the victim is still immune
    // and the second hit is refused.
    EXPECT_FALSE(attacker->TestAttackCollision(victim));
}

// Seventeen victims with radius 10 are spaced 15 units apart along -y, from 20 to 260 units out.
// One window hits 16 of them.
TEST_F(BattleTest, OneHitWindowTakesSixteenOfSeventeenVictims) {
    for (int i = 0; i < 17; ++i)
        Victim(D3DXVECTOR3(0.0f, -20.0f - 15.0f * static_cast<float>(i), 0.0f), actortest::kPlainRace, 10.0f);
    auto attacker = Attacker(MOTION_NORMAL_ATTACK, 0.5f);
    EXPECT_EQ(HitsOn(*attacker), 16);
    EXPECT_EQ(m_events.hits.size(), 16u);
    // The last hit is victim 15, so victims are taken in the order they were added and the
    // seventeenth is left out.
    EXPECT_EQ(m_events.hits.back(), m_victims[15].get());
}

TEST_F(BattleTest, AnAttackEventHitsUpToItsLimitOrSixteen) {
    // A limit of 0 falls back to 16 hits, and a limit of 3 stops at 3. The victim list and hit log
    // are cleared so that each pass counts only its own hits.
    for (uint32_t limit : {0u, 3u}) {
        m_victims.clear();
        m_events.hits.clear();
        for (int i = 0; i < 17; ++i)
            Victim(D3DXVECTOR3(30.0f * static_cast<float>(i) - 240.0f, 100.0f, 0.0f), actortest::kPlainRace, 10.0f);
        NMotionEvent::SMotionEventDataAttack event;
        event.fDurationTime = 0.5f;
        event.AttackData.hittingType = 2;
        event.AttackData.hitLimitCount = limit;
        event.CollisionData.spheres.push_back({D3DXVECTOR3(0.0f, 0.0f, 0.0f), 300.0f});
        auto attacker = MakeActor();
        attacker->SetLocalTime(1.0f);
        // SetSplashArea installs the event on the attacker at its local clock of 1.0, so the event
        // runs for 0.5 s from then.
        Access::SetSplashArea(*attacker, event);
        // The limit caps the hits of the event as a whole, not of a single test: the second HitsOn
        // adds nothing, and the hit log matches the first count.
        EXPECT_EQ(HitsOn(*attacker), limit ? 3 : 16) << limit;
        EXPECT_EQ(HitsOn(*attacker), 0) << limit;  // once per event
        EXPECT_EQ(m_events.hits.size(), limit ? 3u : 16u) << limit;
    }
}

TEST_F(BattleTest, AnAttackEventPlacesItsSpheresTurnedWithTheActorAndEndsInTime) {
    CActorInstance& victim = Victim(D3DXVECTOR3(0.0f, -100.0f, 0.0f));
    NMotionEvent::SMotionEventDataAttack event;
    event.fDurationTime = 0.5f;
    event.AttackData.hittingType = 2;
    // The sphere sits 100 units along +y in the actor's own frame, and the actor's rotation turns
    // it.
    event.CollisionData.spheres.push_back({D3DXVECTOR3(0.0f, 100.0f, 0.0f), 20.0f});

    // Unturned, the sphere lands at +y; turned half round, at -y where the victim stands.
    auto unturned = MakeActor();
    Access::SetSplashArea(*unturned, event);
    EXPECT_FALSE(unturned->TestAttackCollision(victim));

    auto turned = MakeActor();
    turned->SetRotation(180.0f);
    Access::SetSplashArea(*turned, event);
    // The event was installed at clock 0 with a duration of 0.5 s, so 0.6 s is past its end and
    // 0.4 s is inside it.
    turned->SetLocalTime(0.6f);
    EXPECT_FALSE(turned->TestAttackCollision(victim));  // the event is over
    turned->SetLocalTime(0.4f);
    EXPECT_TRUE(turned->TestAttackCollision(victim));
}

// Checks CanPush directly, then checks that a hit carrying an external force pushes exactly the
// cases CanPush allows.
TEST_F(BattleTest, OnlyTheLatestAttackerPushesAndNeverStoneDoorsBuildingsNpcsOrBosses) {
    auto attacker = MakeActor();
    attacker->SetVirtualID(7);
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t race;
        uint32_t attackerVid;
        // Seconds between recording the attacker and the check. 3.0 still counts and 3.5 does not,
        // so the limit lies between them.
        float secondsSince;
        bool stunned;
        bool pushed;
    } cases[] = {
        {"struck by it", CActorInstance::INSTANCE_TYPE_ENEMY, actortest::kPlainRace, 7, 3.0f, false, true},
        {"struck too long ago", CActorInstance::INSTANCE_TYPE_ENEMY, actortest::kPlainRace, 7, 3.5f, false, false},
        {"struck by another", CActorInstance::INSTANCE_TYPE_ENEMY, actortest::kPlainRace, 8, 0.0f, false, false},
        {"stunned", CActorInstance::INSTANCE_TYPE_ENEMY, actortest::kPlainRace, 8, 0.0f, true, true},
        {"boss", CActorInstance::INSTANCE_TYPE_ENEMY, actortest::kBossRace, 7, 0.0f, true, false},
        {"stone", CActorInstance::INSTANCE_TYPE_STONE, actortest::kPlainRace, 7, 0.0f, true, false},
        {"door", CActorInstance::INSTANCE_TYPE_DOOR, actortest::kPlainRace, 7, 0.0f, true, false},
        {"building", CActorInstance::INSTANCE_TYPE_BUILDING, actortest::kPlainRace, 7, 0.0f, true, false},
        {"npc", CActorInstance::INSTANCE_TYPE_NPC, actortest::kPlainRace, 7, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        auto victim = MakeActor(c.type, c.race);
        // SetAttackerVID takes the victim's clock of 10 s as the time of the strike, and the clock
        // is then moved on by secondsSince.
        victim->SetLocalTime(10.0f);
        victim->SetAttackerVID(c.attackerVid);
        victim->SetLocalTime(10.0f + c.secondsSince);
        // A stun lets the actor be pushed even by an attacker it did not record, as in the stunned
        // case with ID 8, but a boss or a non-enemy type stays unpushed.
        if (c.stunned) victim->Stun();
        EXPECT_EQ(Access::CanPush(*attacker, *victim), c.pushed) << c.name;

        // A hit with an external force pushes exactly those.
        NRaceData::SAttackData push;
        push.hittingType = 2;
        push.externalForce = 3.0f;
        Access::SetPosition(*victim, D3DXVECTOR3(0.0f, -100.0f, 0.0f));
        // The victim is placed 100 units out on -y before the hit, so the push has a direction
        // away from the attacker.
        Access::Hit(*attacker, push, *victim);
        EXPECT_EQ(victim->IsPushing(), c.pushed) << c.name;
    }
}

// Each row is one victim kind and hit type, with the motion, queue, death and shake state the hit
// must leave behind.
TEST_F(BattleTest, Reactions) {
    using T = CActorInstance;
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t hittingType;
        float victimRotation;  // 0 faces the attacker's way: hit from behind
        bool resists;
        bool stunned;
        uint16_t motion;
        std::vector<uint16_t> queued;
        bool dead;
        bool shakes;
    } cases[] = {
        {"stone", T::INSTANCE_TYPE_STONE, 2, 0.0f, false, false, MOTION_WAIT, {}, false, true},
        {"door knocked", T::INSTANCE_TYPE_DOOR, 1, 0.0f, false, false, MOTION_WAIT, {}, false, true},
        {"stunned stone", T::INSTANCE_TYPE_STONE, 2, 0.0f, false, true, MOTION_DEAD, {}, true, false},
        {"building", T::INSTANCE_TYPE_BUILDING, 2, 0.0f, false, false, MOTION_WAIT, {}, false, false},
        {"damage from behind",
         T::INSTANCE_TYPE_ENEMY,
         2,
         0.0f,
         false,
         false,
         MOTION_DAMAGE_BACK,
         {MOTION_WAIT},
         false,
         true},
        {"damage from the front",
         T::INSTANCE_TYPE_ENEMY,
         2,
         180.0f,
         false,
         false,
         MOTION_DAMAGE,
         {MOTION_WAIT},
         false,
         true},
        {"knock-down from behind",
         T::INSTANCE_TYPE_ENEMY,
         1,
         0.0f,
         false,
         false,
         MOTION_DAMAGE_FLYING_BACK,
         {MOTION_STAND_UP_BACK, MOTION_WAIT},
         false,
         true},
        {"knock-down from the front",
         T::INSTANCE_TYPE_ENEMY,
         1,
         180.0f,
         false,
         false,
         MOTION_DAMAGE_FLYING,
         {MOTION_STAND_UP, MOTION_WAIT},
         false,
         true},
        {"knock-down resisted",
         T::INSTANCE_TYPE_ENEMY,
         1,
         180.0f,
         true,
         false,
         MOTION_DAMAGE,
         {MOTION_WAIT},
         false,
         true},
        {"knock-down of the stunned",
         T::INSTANCE_TYPE_ENEMY,
         1,
         180.0f,
         false,
         true,
         MOTION_DAMAGE_FLYING,
         {},
         true,
         true},
        {"damage to the stunned", T::INSTANCE_TYPE_ENEMY, 2, 180.0f, false, true, MOTION_DEAD, {}, true, false},
    };
    auto attacker = MakeActor();
    for (const Case& c : cases) {
        // Each case makes a fresh victim, so motions queued by one case never affect the next.
        auto victim = MakeActor(c.type);
        victim->SetRotation(c.victimRotation);
        victim->SetResistFallen(c.resists);
        if (c.stunned) victim->Stun();
        NRaceData::SAttackData data;
        data.hittingType = c.hittingType;
        Access::Hit(*attacker, data, *victim);
        EXPECT_EQ(Index(*victim), c.motion) << c.name;
        std::vector<uint16_t> queued;
        for (const CActorInstance::SQueuedMotion& node : Access::Queue(*victim))
            queued.push_back(static_cast<uint16_t>((node.motionKey >> 8) & 0xFFFF));
        EXPECT_EQ(queued, c.queued) << c.name;
        EXPECT_EQ(victim->IsDead(), c.dead) << c.name;
        // A shake end of 0 means no shake was started.
        EXPECT_EQ(Access::ShakeUntil(*victim) != 0, c.shakes) << c.name;
    }
    // Every case raised one hit event, including buildings and the cases that only kill a stunned
    // victim.
    EXPECT_EQ(m_events.hits.size(), std::size(cases));
}

TEST_F(BattleTest, AKnockedDownActorIsNotKnockedAgainAndAnAttackingOneOnlyShakes) {
    auto attacker = MakeActor();
    NRaceData::SAttackData knock;
    knock.hittingType = 1;
    auto victim = MakeActor();
    // The victim is already knocked down, so a second knock-down queues nothing and does not shake
    // it.
    ASSERT_TRUE(victim->InterceptOnceMotion(MOTION_DAMAGE_FLYING));
    Access::Hit(*attacker, knock, *victim);
    EXPECT_TRUE(Access::Queue(*victim).empty());
    EXPECT_EQ(Access::ShakeUntil(*victim), 0u);

    NRaceData::SAttackData damage;
    damage.hittingType = 2;
    // An attacking victim keeps its attack motion under a damage hit, but it still shakes.
    ASSERT_TRUE(victim->InterceptOnceMotion(MOTION_NORMAL_ATTACK));
    Access::Hit(*attacker, damage, *victim);
    EXPECT_EQ(Index(*victim), MOTION_NORMAL_ATTACK);
    EXPECT_NE(Access::ShakeUntil(*victim), 0u);
}

TEST_F(BattleTest, AProjectileHitShowsDamageOrKillsTheStunned) {
    auto victim = MakeActor();
    // A waiting actor hit by a projectile plays damage, queues one motion after it, and shakes.
    victim->OnShootDamage();
    EXPECT_EQ(Index(*victim), MOTION_DAMAGE);
    ASSERT_EQ(Access::Queue(*victim).size(), 1u);
    EXPECT_NE(Access::ShakeUntil(*victim), 0u);

    // A knocked-down actor stays in its flying motion when a projectile hits it.
    ASSERT_TRUE(victim->InterceptOnceMotion(MOTION_DAMAGE_FLYING));
    victim->OnShootDamage();
    EXPECT_EQ(Index(*victim), MOTION_DAMAGE_FLYING);

    // A stunned actor is killed by a projectile hit.
    victim->Stun();
    victim->OnShootDamage();
    EXPECT_TRUE(victim->IsDead());
}

// A world where nothing blocks.
class COpenWorld : public IPhysicsWorld {
public:
    // Every point is free, so knock-backs in the next test are never cut short by collision.
    bool isPhysicalCollision(const D3DXVECTOR3&) override { return false; }
};

// Knock-backs to 200 units throw the actor down, while 100 and 150.5 do not, so the threshold lies
// above 150.5 and at most at 200. An actor in a skill is not thrown down.
TEST_F(BattleTest, AFarKnockBackThrowsTheActorDownAndANearOneDoesNot) {
    COpenWorld world;
    struct Case {
        float distance;
        uint16_t motion;
        bool inSkill;
    } cases[] = {{200.0f, MOTION_DAMAGE_FLYING, false},
                 {100.0f, MOTION_WAIT, false},
                 {150.5f, MOTION_WAIT, false},
                 {200.0f, MOTION_SKILL, true}};
    for (const Case& c : cases) {
        auto actor = MakeActor();
        if (c.inSkill) {
            ASSERT_TRUE(actor->InterceptOnceMotion(MOTION_SKILL));
        }
        // The actor starts at the origin, so the target (0, -distance) is exactly distance units
        // away.
        actor->KnockBackToPosition(0.0f, -c.distance);
        // Pushing starts in every case, whether or not the actor is thrown down.
        EXPECT_TRUE(actor->IsPushing()) << c.distance;
        EXPECT_EQ(Index(*actor), c.motion) << c.distance;
        const bool knockedDown = c.motion == MOTION_DAMAGE_FLYING;
        // A thrown-down actor queues only its stand-up, and the others queue nothing.
        ASSERT_EQ(Access::Queue(*actor).size(), knockedDown ? 1u : 0u) << c.distance;
        if (knockedDown) {
            EXPECT_EQ((Access::Queue(*actor).front().motionKey >> 8) & 0xFFFF, MOTION_STAND_UP);
        }
    }
}

}  // namespace
