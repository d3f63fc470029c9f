#include <gtest/gtest.h>

#include "world/actor/ActorInstance.h"

namespace {

TEST(ActorInstanceTest, FreshActorIsAPlayerOfNoRace) {
    CActorInstance actor;
    EXPECT_TRUE(actor.IsPC());
    EXPECT_EQ(actor.GetRace(), 0u);
    EXPECT_EQ(actor.GetType(), 0x29A76C24u);
    EXPECT_EQ(actor.GetMotionMode(), MOTION_MODE_GENERAL);
}

}  // namespace
