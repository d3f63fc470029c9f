/*
 * Checks the rules CInstanceBase applies while building an instance from a create record: refusing
 * unknown races, clamping speeds, swapping races for grown pets and race 33008, armor shapes and
 * the wedding dress, states given at creation, mounts, bow stance and main-instance bookkeeping.
 * Each test builds instances through the fixture's Make and Info and checks what the accessors
 * report.
 */
#include <gtest/gtest.h>

#include "client/character/tests/InstanceTestSupport.h"

namespace {

using namespace instancetest;

class InstanceBaseTest : public InstanceTest {};

TEST_F(InstanceBaseTest, MissingRaceDataRefusesTheInstance) {
    CInstanceBase* instance = CInstanceBase::New();
    EXPECT_FALSE(instance->Create(Info(999)));
    CInstanceBase::Delete(instance);
    // The refused instance goes back to the pool and is handed out again, so a failed Create leaks
    // nothing.
    EXPECT_EQ(CInstanceBase::New(), instance);  // the pool hands it out again
    CInstanceBase::Delete(instance);
}

TEST_F(InstanceBaseTest, SpeedsAboveElevenHundredPercentCountAsZero) {
    const struct {
        uint32_t percent;
        float ratio;
    } cases[] = {{100, 1.0f}, {1100, 11.0f}, {1101, 0.0f}, {0xFFFFFFFF, 0.0f}};
    for (const auto& c : cases) {
        SInstanceCreateInfo info = Info(kMonsterRace);
        info.moveSpeed = info.attackSpeed = c.percent;
        CInstanceBase& instance = Make(info);
        EXPECT_EQ(instance.GetMoveSpeedRatio(), c.ratio) << c.percent;
        EXPECT_EQ(instance.GetGraphicThingInstanceRef().GetAttackSpeed(), c.ratio) << c.percent;
    }
}

TEST_F(InstanceBaseTest, GrowingPetsTakeTheNextRaceAndScaleByLevel) {
    SInstanceCreateInfo info = Info(34041, CActorInstance::INSTANCE_TYPE_NPC);
    info.level = 81;
    CInstanceBase& grown = Make(info);
    EXPECT_EQ(grown.GetRace(), 34042u);
    EXPECT_EQ(grown.GetVirtualNumber(), 34041u);
    // At level 81 the scale is 0.78 + 0.006 × 81 = 1.266, and the grown race 34042 is shown while
    // the virtual number stays 34041.
    EXPECT_FLOAT_EQ(grown.GetGraphicThingInstanceRef().GetScale().x, 0.78f + 0.006f * 81.0f);
    info.level = 120;
    // The formula would give 0.78 + 0.72 = 1.5 at level 120, but 2.0 is expected, so the top level
    // has its own scale.
    EXPECT_EQ(Make(info).GetGraphicThingInstanceRef().GetScale().z, 2.0f);
    info.level = 80;
    // Level 80 keeps race 34041, so the switch to the next race starts at 81.
    EXPECT_EQ(Make(info).GetRace(), 34041u);
}

TEST_F(InstanceBaseTest, Race33008IsShownAsAPlayerOfRace3) {
    // An NPC record of race 33008 reports itself as a player of race 3, while keeping 33008 as its
    // virtual number.
    CInstanceBase& instance = Make(Info(33008, CActorInstance::INSTANCE_TYPE_NPC));
    EXPECT_TRUE(instance.IsPC());
    EXPECT_EQ(instance.GetRace(), 3u);
    EXPECT_EQ(instance.GetVirtualNumber(), 33008u);
}

TEST_F(InstanceBaseTest, ArmorOneNeverReadsTheItemTable) {
    // Specular armor is switched on, yet armor 1 still gives shape 1 and part id 1.
    GetAppModuleValues().armorSpecularEnable = 1;
    SInstanceCreateInfo info = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
    info.armor = 1;
    CInstanceBase& instance = Make(info);
    EXPECT_EQ(instance.GetShape(), 1u);
    EXPECT_EQ(instance.GetPartItemID(CInstanceBase::PART_ARMOR), 1u);
}

TEST_F(InstanceBaseTest, TheWeddingDressShowsOnlyItsOwnWeapons) {
    SInstanceCreateInfo info = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
    info.armor = CInstanceBase::kWeddingDressShape;
    info.weapon = 50201;
    CInstanceBase& dressed = Make(info);
    EXPECT_TRUE(dressed.IsWeddingDress());
    EXPECT_EQ(dressed.GetPartItemID(CInstanceBase::PART_WEAPON), 50201u);
    EXPECT_EQ(dressed.GetGraphicThingInstanceRef().GetMotionMode(), MOTION_MODE_WEDDING_DRESS);
    // SetWeapon reports success, but the dress clears the weapon, both in the instance's part id
    // and in the graphic thing's part index.
    EXPECT_TRUE(dressed.SetWeapon(1));
    EXPECT_EQ(dressed.GetPartItemID(CInstanceBase::PART_WEAPON), 0u);
    EXPECT_EQ(dressed.GetGraphicThingInstanceRef().GetPartIndex(CRaceData::PART_WEAPON), 0u);
}

TEST_F(InstanceBaseTest, CreatedDeadLiesAtTheEndOfItsDeathMotion) {
    SInstanceCreateInfo info = Info(kMonsterRace);
    info.stateFlags = CInstanceBase::STATE_FLAG_DEAD;
    CInstanceBase& instance = Make(info);
    EXPECT_TRUE(instance.IsDead());
    EXPECT_EQ(Motion(instance), MOTION_DEAD);
    // After five more frames the instance still lies dead; the death motion does not hand back to
    // another motion.
    Frames(instance, 5);
    EXPECT_EQ(Motion(instance), MOTION_DEAD);
}

TEST_F(InstanceBaseTest, SpawningMonstersPlayTheirSpawnOncePlayersWait) {
    SInstanceCreateInfo info = Info(kMonsterRace);
    info.stateFlags = CInstanceBase::STATE_FLAG_SPAWN;
    EXPECT_EQ(Motion(Make(info)), MOTION_SPAWN);
    info = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
    info.stateFlags = CInstanceBase::STATE_FLAG_SPAWN | CInstanceBase::STATE_FLAG_PARTY;
    CInstanceBase& player = Make(info);
    // The spawn flag gives a player the wait motion, while the party flag in the same field is
    // still read.
    EXPECT_EQ(Motion(player), MOTION_WAIT);
    EXPECT_TRUE(player.IsPartyMember());
}

TEST_F(InstanceBaseTest, ChangeArmorToTheSameShapeChangesNothing) {
    SInstanceCreateInfo info = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
    info.armor = 12;
    info.weapon = 11;
    CInstanceBase& instance = Make(info);
    // The same shape returns false. A different one is applied, and the weapon part set before the
    // change is kept.
    EXPECT_FALSE(instance.ChangeArmor(12));
    EXPECT_TRUE(instance.ChangeArmor(13));
    EXPECT_EQ(instance.GetShape(), 13u);
    EXPECT_EQ(instance.GetPartItemID(CInstanceBase::PART_WEAPON), 11u);  // the weapon is put back
}

TEST_F(InstanceBaseTest, TheMountCarriesTheRiderAndGivesItsHeight) {
    SInstanceCreateInfo info = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
    info.mountVnum = kMountRace;
    CInstanceBase& rider = Make(info);
    ASSERT_TRUE(rider.IsMountingHorse());
    EXPECT_EQ(rider.GetMountLevel(), 1u);
    // kMountRace gives mount level 1 and height 100. Both are reset to 0 on dismount.
    EXPECT_EQ(rider.GetMountHeight(), 100.0f);
    EXPECT_EQ(rider.GetGraphicThingInstanceRef().GetMotionMode(), MOTION_MODE_HORSE);
    EXPECT_FALSE(rider.IsRestrictedMount());
    rider.DismountHorse();
    EXPECT_FALSE(rider.IsMountingHorse());
    EXPECT_EQ(rider.GetMountHeight(), 0.0f);
    EXPECT_EQ(rider.GetMountLevel(), 0u);
}

TEST_F(InstanceBaseTest, ABowChosenOnFootTakesTheBowStance) {
    CInstanceBase& instance = Make(Info(0, CActorInstance::INSTANCE_TYPE_PLAYER));
    instance.ChangeWeapon(2001, 7);
    EXPECT_EQ(instance.GetGraphicThingInstanceRef().GetMotionMode(), MOTION_MODE_BOW_SPECIAL);
    EXPECT_EQ(instance.GetWeaponType(), 2u);
    instance.ChangeWeapon(9999);
    // An unrecognised vnum, 9999, reports weapon type 11.
    EXPECT_EQ(instance.GetWeaponType(), 11u);
}

TEST_F(InstanceBaseTest, DestroyForgetsTheMainInstance) {
    SInstanceCreateInfo info = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
    info.isMain = true;
    CInstanceBase& main = Make(info);
    EXPECT_TRUE(main.IsMainInstance());
    EXPECT_EQ(CInstanceBase::GetMainInstancePtr(), &main);
    // Destroy clears the static main-instance pointer and resets the race to 0.
    main.Destroy();
    EXPECT_EQ(CInstanceBase::GetMainInstancePtr(), nullptr);
    EXPECT_EQ(main.GetRace(), 0u);
}

}  // namespace
