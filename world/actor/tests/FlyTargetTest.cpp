// Projectile targets and the target sets of the objects they aim at.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "world/actor/FlyTarget.h"

namespace {

class CFakeTargetable : public IFlyTargetableObject {
public:
    void GetFlyTargetPosition(D3DXVECTOR3& position) override { position = m_position; }
    void OnShootDamage() override {}
    D3DXVECTOR3 m_position{1.0f, 2.0f, 3.0f};
};

TEST(FlyTargetTest, KindsAndTheirPositions) {
    CFakeTargetable object;
    CFlyTarget none;
    CFlyTarget point(D3DXVECTOR3(5.0f, 6.0f, 7.0f));
    CFlyTarget aimed(&object);
    CFlyTarget nullObject(static_cast<IFlyTargetableObject*>(nullptr));
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(nullObject.IsValid());
    EXPECT_TRUE(point.IsPosition());
    EXPECT_TRUE(aimed.IsObject());
    EXPECT_EQ(point.GetFlyTargetPosition(), D3DXVECTOR3(5.0f, 6.0f, 7.0f));
    object.m_position = D3DXVECTOR3(9.0f, 8.0f, 7.0f);
    EXPECT_EQ(aimed.GetFlyTargetPosition(), D3DXVECTOR3(9.0f, 8.0f, 7.0f));
    EXPECT_EQ(object.GetFlyTargetCount(), 1u);
    aimed.Clear();
    EXPECT_FALSE(aimed.IsValid());
    EXPECT_EQ(object.GetFlyTargetCount(), 0u);
}

TEST(FlyTargetTest, CopiesAndAssignmentsMoveBetweenSets) {
    CFakeTargetable first;
    CFakeTargetable second;
    CFlyTarget a(&first);
    CFlyTarget b(a);  // copy joins
    EXPECT_EQ(first.GetFlyTargetCount(), 2u);
    CFlyTarget c(std::move(b));  // a move is a copy: b stays registered too
    EXPECT_EQ(first.GetFlyTargetCount(), 3u);
    c = CFlyTarget(&second);  // leaves first, joins second
    EXPECT_EQ(first.GetFlyTargetCount(), 2u);
    EXPECT_EQ(second.GetFlyTargetCount(), 1u);
    c = c;
    EXPECT_EQ(second.GetFlyTargetCount(), 1u);
    {
        CFlyTarget scoped(&second);
        EXPECT_EQ(second.GetFlyTargetCount(), 2u);
    }
    EXPECT_EQ(second.GetFlyTargetCount(), 1u);
}

// Containers that relocate their elements copy them; every live copy is registered and released.
TEST(FlyTargetTest, TargetsInReallocatingContainersFollowTheirObject) {
    auto object = std::make_unique<CFakeTargetable>();
    std::vector<CFlyTarget> vector;
    std::deque<CFlyTarget> queue;
    for (int i = 0; i < 100; ++i) {
        vector.push_back(CFlyTarget(object.get()));
        queue.emplace_back(object.get());
        if (i % 3 == 0) queue.pop_front();
    }
    EXPECT_EQ(object->GetFlyTargetCount(), vector.size() + queue.size());
    object->m_position = D3DXVECTOR3(4.0f, 4.0f, 4.0f);
    for (CFlyTarget& target : vector) target.GetFlyTargetPosition();
    for (CFlyTarget& target : queue) target.GetFlyTargetPosition();
    object.reset();  // the object goes away: its targets keep the last point
    for (CFlyTarget& target : vector) {
        EXPECT_TRUE(target.IsPosition());
        EXPECT_EQ(target.GetFlyTarget(), nullptr);
        EXPECT_EQ(target.GetFlyTargetPosition(), D3DXVECTOR3(4.0f, 4.0f, 4.0f));
    }
    for (CFlyTarget& target : queue) EXPECT_TRUE(target.IsPosition());
    vector.clear();  // destroying released targets touches no object
    queue.clear();
}

TEST(FlyTargetTest, ReleaseKeepsTheLastPointAndEmptiesTheSet) {
    CFakeTargetable object;
    CFlyTarget aimed(&object);
    aimed.GetFlyTargetPosition();
    object.ReleaseFlyTargets();
    EXPECT_EQ(object.GetFlyTargetCount(), 0u);
    EXPECT_TRUE(aimed.IsPosition());
    object.m_position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(aimed.GetFlyTargetPosition(), D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    CFlyTarget again(&object);
    again.ReleaseObject();  // released by hand: it leaves the set too
    EXPECT_EQ(object.GetFlyTargetCount(), 0u);
}

}  // namespace
