/*
 * Tests CInstanceBase's targeting, reach, attack and life-state rules, and its name label, on
 * players and monsters placed around the origin. The fixture feeds the searches a fixed instance
 * order through the instance lister and gives targets defending spheres through the motion test
 * access. The label tests register titles, prestige names and name colours through the static
 * registries, then read them back from GetLabel.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/character/InstanceNameRules.h"
#include "client/character/tests/InstanceEffectTestSupport.h"
#include "world/actor/ActorAngles.h"
#include "world/actor/tests/ActorMotionTestSupport.h"

namespace {

using namespace instancetest;
using InstanceNameRules::SColor;

// Multiplies degrees to give radians.
constexpr float kRadians = 3.14159265358979f / 180.0f;

class InstanceCombatTest : public InstanceEffectTest {
protected:
    // The lister's lambda holds raw pointers to this test's instances, so it is removed before
    // they go.
    ~InstanceCombatTest() override { CInstanceBase::SetInstanceLister({}); }

    CInstanceBase& Player(uint32_t vid, bool isMain = false, uint32_t empire = 1) {
        SInstanceCreateInfo info = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
        info.vid = vid;
        info.isMain = isMain;
        info.empire = empire;
        // Race 0 player; vid, main flag and empire are written over the defaults from Info.
        return Make(info);
    }
    // A monster `distance` units from the origin at the rotation (degrees, pixels: 0 is +y).
    CInstanceBase& MonsterAt(uint32_t vid, float distance, float rotation) {
        SInstanceCreateInfo info = Info(kMonsterRace);
        info.vid = vid;
        CInstanceBase& monster = Make(info);
        // Rotation 0 puts the monster on +y and 90 on +x. For example, 1500 units at 9.5° lands at
        // about (247.6, 1479.4).
        monster.SetPixelPosition(
            D3DXVECTOR3(distance * std::sin(rotation * kRadians), distance * std::cos(rotation * kRadians), 0.0f));
        return monster;
    }
    // The manager's instances, in its order.
    void List(std::vector<CInstanceBase*> instances) {
        // The vector is copied into the lambda and appended in the given order, which is the order
        // the searches see and the one ties fall back on.
        CInstanceBase::SetInstanceLister([instances](std::vector<CInstanceBase*>& out) {
            out.insert(out.end(), instances.begin(), instances.end());
        });
    }
    static void Sphere(CInstanceBase& instance, float radius) {
        ActorMotionTestAccess::AddDefendingSphere(instance.GetGraphicThingInstanceRef(), radius);
    }
};

TEST_F(InstanceCombatTest, NearestTargetTakesTheBandOfItsDistanceAndTheManagersOrderOnTies) {
    CInstanceBase& self = Player(1, true);
    self.SetRotation(0.0f);
    CInstanceBase& inside = MonsterAt(2, 1500.0f, 9.5f);
    CInstanceBase& outside = MonsterAt(3, 1400.0f, -10.5f);
    CInstanceBase& friendNpc = Make(Info(kMonsterRace, CActorInstance::INSTANCE_TYPE_NPC));
    friendNpc.SetPixelPosition(D3DXVECTOR3(0.0f, 100.0f, 0.0f));
    List({&self, &friendNpc, &outside, &inside});
    CInstanceBase* found = nullptr;
    // The NPC at 100 units is never picked. outside is nearer (1400) but 10.5° off the facing,
    // while inside at 9.5° is found.
    ASSERT_TRUE(self.FindNearestTarget(2000.0f, &found));
    EXPECT_EQ(found, &inside);
    // With range 1450 outside is within distance yet nothing is found, so the angle alone rules it
    // out.
    EXPECT_FALSE(self.FindNearestTarget(1450.0f, &found));

    CInstanceBase& first = MonsterAt(4, 500.0f, 5.0f);
    CInstanceBase& second = MonsterAt(5, 500.0f, -5.0f);
    List({&second, &first, &inside});
    ASSERT_TRUE(self.FindNearestTarget(2000.0f, &found));
    // first and second are both 500 away at ±5°, and whichever the lister gives first wins.
    EXPECT_EQ(found, &second);
    List({&first, &second, &inside});
    ASSERT_TRUE(self.FindNearestTarget(2000.0f, &found));
    EXPECT_EQ(found, &first);
}

TEST_F(InstanceCombatTest, RangeAndSightSearchesUseTheTargetSpheres) {
    CInstanceBase& self = Player(1, true);
    CInstanceBase& near = MonsterAt(2, 200.0f, 90.0f);
    CInstanceBase& ahead = MonsterAt(3, 300.0f, 0.0f);
    CInstanceBase& far = MonsterAt(4, 900.0f, 0.0f);
    for (CInstanceBase* monster : {&near, &ahead, &far}) Sphere(*monster, 50.0f);
    List({&far, &ahead, &self, &near});

    std::vector<CInstanceBase*> targets;
    ASSERT_TRUE(self.FindTargetsInRange(300.0f, &targets));
    // The lister's order is far, ahead, self, near, but the results come nearest first; self is
    // left out, and far at 900 is out of range.
    EXPECT_EQ(targets, (std::vector<CInstanceBase*>{&near, &ahead}));
    targets.clear();
    ASSERT_TRUE(self.FindTargetsInSight(1000.0f, far, &targets));
    // Looking toward far, near at 90° is left out, and the two monsters straight ahead come back
    // nearest first.
    EXPECT_EQ(targets, (std::vector<CInstanceBase*>{&ahead, &far}));
    targets.clear();
    // near at 200 is outside a 100 range even with its 50-unit sphere, so the search reports
    // false.
    EXPECT_FALSE(self.FindTargetsInRange(100.0f, &targets));
}

TEST_F(InstanceCombatTest, ReachOfHandsAndBows) {
    CInstanceBase& archer = Player(1);
    CInstanceBase& close = MonsterAt(2, 149.0f, 0.0f);
    CInstanceBase& bowShot = MonsterAt(3, 2399.0f, 0.0f);
    CInstanceBase& tooFar = MonsterAt(4, 2401.0f, 0.0f);
    for (CInstanceBase* monster : {&close, &bowShot, &tooFar}) Sphere(*monster, 0.0f);
    EXPECT_TRUE(archer.IsWithinAttackDistance(close));
    // Bare-handed reach takes the monster at 149 but not the one at 2399.
    EXPECT_FALSE(archer.IsWithinAttackDistance(bowShot));
    archer.ChangeWeapon(2001);
    ASSERT_TRUE(archer.IsBowMode());
    // With a bow, reach ends between 2399 and 2401.
    EXPECT_TRUE(archer.IsWithinAttackDistance(bowShot));
    EXPECT_FALSE(archer.IsWithinAttackDistance(tooFar));
    // Closeness to a point ends between 150 and 151 units.
    EXPECT_TRUE(archer.IsCloseToPixelPosition(D3DXVECTOR3(0.0f, 150.0f, 0.0f)));
    EXPECT_FALSE(archer.IsCloseToPixelPosition(D3DXVECTOR3(0.0f, 151.0f, 0.0f)));
}

TEST_F(InstanceCombatTest, RandomFlyPositionsLieFarWithinTenDegrees) {
    CInstanceBase& self = Player(1);
    CInstanceBase& other = MonsterAt(2, 500.0f, 90.0f);
    for (int i = 0; i < 20; ++i) {
        D3DXVECTOR3 point;
        self.GetRandomFlyPosition(other, &point);
        // Each of 20 samples lies 8000 units from the origin, within 10° of the direction to the
        // other instance, which stands at 90°.
        EXPECT_NEAR(std::hypot(point.x, point.y), 8000.0f, 0.5f);
        EXPECT_LE(GetDegreeDifference(CInstanceBase::GetRotationOfVector(point.x, point.y), 90.0f), 10.01f);
    }
}

TEST_F(InstanceCombatTest, AttacksAndLifeEvents) {
    CInstanceBase& fighter = Player(1);
    EXPECT_TRUE(fighter.CanAttack());
    EXPECT_TRUE(fighter.InputAttackForward());
    EXPECT_TRUE(fighter.IsAttacking());

    SInstanceCreateInfo rider = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
    rider.vid = 2;
    rider.mountVnum = kMountRace;  // level 1
    CInstanceBase& mounted = Make(rider);
    // kMountRace is level 1, which does not count as an attack mount, so neither attacking nor
    // skills are allowed while riding it.
    EXPECT_FALSE(mounted.IsMountingAttackHorse());
    EXPECT_FALSE(mounted.CanAttack());
    EXPECT_FALSE(mounted.CanUseSkill());

    CInstanceBase& monster = MonsterAt(3, 300.0f, 0.0f);
    monster.Stun();
    EXPECT_EQ(CountRunning(InstanceEffectRules::EFFECT_STUN), 1u);
    monster.ShowTargetMarker();
    monster.Die();
    EXPECT_TRUE(monster.IsDead());
    // Dying stops the running target marker effect.
    EXPECT_EQ(CountRunning(InstanceEffectRules::EFFECT_TARGET), 0u);
    EXPECT_FALSE(monster.InputAttack(0.0f));
    // A dead instance refuses both attacking and picking; reviving restores picking.
    EXPECT_FALSE(monster.CanPickInstance());
    monster.Revive();
    EXPECT_FALSE(monster.IsDead());
    EXPECT_TRUE(monster.CanPickInstance());

    monster.Hide();
    // Hide sets the alpha to 0 and Show sets it back to 1.
    EXPECT_EQ(monster.GetGraphicThingInstanceRef().GetAlphaValue(), 0.0f);
    monster.Show();
    EXPECT_EQ(monster.GetGraphicThingInstanceRef().GetAlphaValue(), 1.0f);
    fighter.SetAffect(CInstanceBase::AFFECT_INVISIBILITY, true);
    // The invisibility affect alone is enough to make an instance unpickable.
    EXPECT_FALSE(fighter.CanPickInstance());
}

TEST_F(InstanceCombatTest, TheLabelIsAttachedOnceAndRebuiltWithTheGuild) {
    CInstanceBase& main = Player(1, true);
    EXPECT_TRUE(main.IsTextTailAttached());
    main.AttachTextTail();
    // A second attach leaves the label as it was and logs an error naming the vid.
    EXPECT_NE(m_errors.Text().find("CInstanceBase::AttachTextTail - VID [1] ALREADY EXIST"), std::string::npos);
    CInstanceBase::RegisterTitleName(2, "Good");
    main.SetGuild(7, 1);
    EXPECT_TRUE(main.IsTextTailAttached());
    // Title 2 is registered, but neutral alignment gives no title until alignment reaches 4000.
    EXPECT_FALSE(main.GetLabel().title);  // neutral alignment
    main.SetAlignment(4000);
    ASSERT_TRUE(main.GetLabel().title);
    EXPECT_EQ(main.GetLabel().title->text, "Good");
    main.Destroy();
    EXPECT_FALSE(main.IsTextTailAttached());
}

TEST_F(InstanceCombatTest, TitlesByAlignmentAndPrestige) {
    CInstanceBase::RegisterTitleName(3, "Fair");
    CInstanceBase::RegisterTitlePrestigeName(20, "Twenty");
    EXPECT_TRUE(CInstanceBase::RegisterTitlePrestigeColor(19, 10, 20, 30));
    // Colour index 19 is accepted; 20 and -1 are refused.
    EXPECT_FALSE(CInstanceBase::RegisterTitlePrestigeColor(20, 10, 20, 30));
    EXPECT_FALSE(CInstanceBase::RegisterTitlePrestigeColor(-1, 10, 20, 30));
    CInstanceBase& player = Player(1, true);
    // Alignment 999 shows no title and 1000 shows grade 3's "Fair", so the grade boundary lies
    // between them.
    player.SetAlignment(999);
    EXPECT_FALSE(player.GetLabel().title);
    player.SetAlignment(1000);
    ASSERT_TRUE(player.GetLabel().title);
    EXPECT_EQ(player.GetLabel().title->text, "Fair");
    player.SetAlignment(999);
    EXPECT_FALSE(player.GetLabel().title);  // grade 4 takes the title away

    player.SetPrestige(20);
    ASSERT_TRUE(player.GetLabel().prestige);
    EXPECT_EQ(player.GetLabel().prestige->text, "Twenty");
    // Prestige 20 keeps white, because the colour was registered only for index 19.
    EXPECT_EQ(player.GetLabel().prestige->color, InstanceNameRules::kWhite);
    player.SetPrestige(0);
    // Prestige 0 removes the prestige line.
    EXPECT_FALSE(player.GetLabel().prestige);
}

TEST_F(InstanceCombatTest, LevelLinesAndNameColoursOnTheLabel) {
    const SColor green{0.596f, 1.0f, 0.2f, 1.0f};
    CInstanceBase& main = Player(1, true, 2);
    main.SetLevel(5);
    ASSERT_TRUE(main.GetLabel().level);
    EXPECT_EQ(main.GetLabel().level->text, "Lv 5");
    // The main player's level line here is green, with channels 0.596, 1, 0.2 and alpha 1.
    EXPECT_EQ(main.GetLabel().level->color, green);
    main.SetAffect(CInstanceBase::AFFECT_GAMEMASTER, true);
    main.SetLevel(6);
    // With the game-master affect, the next SetLevel replaces the level text with "[GM] ".
    EXPECT_EQ(main.GetLabel().level->text, "[GM] ");

    Register(30001);
    SInstanceCreateInfo npc = Info(30001, CActorInstance::INSTANCE_TYPE_NPC);
    npc.level = 9;
    // An NPC of a registered race shows no level line, even with a level set.
    EXPECT_FALSE(Make(npc).GetLabel().level);

    CInstanceBase::RegisterNameColor(InstanceNameRules::NAMECOLOR_PC, 9, 9, 9);
    CInstanceBase::RegisterNameColor(InstanceNameRules::NAMECOLOR_EMPIRE_PC + 2, 18, 18, 18);
    CInstanceBase& other = Player(2, false, 2);
    CInstanceBase::SetEmpireNameMode(false);
    // The name colour is read only on refresh, so each mode change is followed by
    // RefreshTextTailTitle. Registered channels are divided by 255.
    other.RefreshTextTailTitle();
    EXPECT_EQ(other.GetLabel().nameColor, (SColor{9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 1.0f}));
    CInstanceBase::SetEmpireNameMode(true);
    other.RefreshTextTailTitle();
    // In empire mode an empire-2 player takes the colour registered at NAMECOLOR_EMPIRE_PC + 2.
    EXPECT_EQ(other.GetLabel().nameColor, (SColor{18 / 255.0f, 18 / 255.0f, 18 / 255.0f, 1.0f}));
    CInstanceBase::RegisterNameColor(InstanceNameRules::NAMECOLOR_PK, 22, 22, 22);
    other.SetStateFlags(CInstanceBase::STATE_FLAG_PK_NAME);
    // Setting the PK state flag updates the label at once and overrides the empire colour.
    EXPECT_EQ(other.GetLabel().nameColor, (SColor{22 / 255.0f, 22 / 255.0f, 22 / 255.0f, 1.0f}));
}

}  // namespace
