/*
 * Checks which instances a player may attack and which name colour index each instance shows. The
 * players are built with a chosen VID, PK mode, empire and guild, and the main player is the
 * reference. Between two players of the same empire, a target in protect mode starts closed to
 * attack. The tests open it through the static guild-war and duel key tables, then close it again.
 */
#include <gtest/gtest.h>

#include "client/character/InstanceAttackRules.h"
#include "client/character/InstanceNameRules.h"
#include "client/character/tests/InstanceTestSupport.h"

namespace {

using InstanceAttackRules::PK_MODE_FREE;
using InstanceAttackRules::PK_MODE_PROTECT;
using instancetest::InstanceTest;

class InstanceTargetsTest : public InstanceTest {
protected:
    // The PVP key tables are static, so a key left behind by one test would open targets in the
    // next one.
    ~InstanceTargetsTest() override { CInstanceBase::ClearPVPKeys(); }
    CInstanceBase& Player(uint32_t vid, uint8_t pkMode, uint32_t empire, uint32_t guild, bool isMain = false) {
        SInstanceCreateInfo info = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
        info.vid = vid;
        info.pkMode = pkMode;
        info.empire = empire;
        info.guildId = guild;
        info.isMain = isMain;
        return Make(info);
    }
};

TEST_F(InstanceTargetsTest, GuildWarOpensAProtectedPlayerOfTheSameEmpire) {
    CInstanceBase& attacker = Player(1, PK_MODE_FREE, 1, 10, true);
    CInstanceBase& defender = Player(2, PK_MODE_PROTECT, 1, 20);
    CInstanceBase& monster = Make(Info(instancetest::kMonsterRace));
    // The same empire with the defender in protect mode keeps it closed. A monster is open both
    // ways, and a player can never attack itself.
    EXPECT_FALSE(attacker.IsAttackableInstance(defender));
    EXPECT_TRUE(attacker.IsAttackableInstance(monster));
    EXPECT_TRUE(monster.IsAttackableInstance(attacker));
    EXPECT_FALSE(attacker.IsAttackableInstance(attacker));
    // The guild pair goes in as (20, 10) and comes out as (10, 20), so the tests expect the order
    // of the two guild ids not to matter.
    CInstanceBase::InsertGVGKey(20, 10);
    EXPECT_TRUE(attacker.IsAttackableInstance(defender));
    EXPECT_TRUE(attacker.IsPVPInstance(defender));
    CInstanceBase::RemoveGVGKey(10, 20);
    EXPECT_FALSE(attacker.IsAttackableInstance(defender));
    // Duel mode 2 together with the VID pair (2, 1) opens the protected defender again. Unlike the
    // guild key, this pair holds instance VIDs.
    attacker.SetDuelMode(2);
    CInstanceBase::InsertDUELKey(2, 1);
    EXPECT_TRUE(attacker.IsAttackableInstance(defender));
}

TEST_F(InstanceTargetsTest, NameColourIndexAgainstTheMainInstance) {
    CInstanceBase& main = Player(1, PK_MODE_FREE, 1, 10, true);
    CInstanceBase& sameEmpire = Player(2, PK_MODE_PROTECT, 1, 20);
    CInstanceBase& otherEmpire = Player(3, PK_MODE_PROTECT, 2, 30);
    // With no key, the main player and a protected player of its own empire read 3, while a
    // protected player of another empire already reads NAMECOLOR_PVP.
    EXPECT_EQ(main.GetNameColorIndex(), 3);
    EXPECT_EQ(sameEmpire.GetNameColorIndex(), 3);
    EXPECT_EQ(otherEmpire.GetNameColorIndex(), InstanceNameRules::NAMECOLOR_PVP);
    CInstanceBase::InsertPVPKey(2, 1);
    EXPECT_EQ(sameEmpire.GetNameColorIndex(), InstanceNameRules::NAMECOLOR_PVP);
    // Once the main instance is in duel mode 1, the other-empire player reads 4 instead of
    // NAMECOLOR_PVP.
    main.SetDuelMode(1);
    EXPECT_EQ(otherEmpire.GetNameColorIndex(), 4);
    EXPECT_EQ(Make(Info(instancetest::kMonsterRace)).GetNameColorIndex(), 0);
}

}  // namespace
