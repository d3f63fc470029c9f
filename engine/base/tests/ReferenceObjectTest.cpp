/*
 * Tests the reference counting of CReferenceObject and the CReferencePointer holder. Probe and
 * Ordered override OnConstruct and OnSelfDestruct to record calls, so stack objects can show when
 * the first reference constructs and the last release destructs. Plain keeps the base hook and is
 * deleted on its last release.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/ReferenceObject.h"

namespace {

// Records the hooks instead of deleting itself, like a resource that stays alive.
class Probe : public CReferenceObject {
public:
    // Hook names in call order.
    std::vector<std::string> calls;

protected:
    void OnConstruct() override {
        calls.push_back("construct");
        CReferenceObject::OnConstruct();
    }
    // Does not call the base hook, so the last Release records a call instead of deleting a stack
    // object.
    void OnSelfDestruct() override { calls.push_back("destruct"); }
};

// The count going from 0 to 1 triggers OnConstruct, and from 1 to 0 triggers OnSelfDestruct;
// counts in between trigger neither.
TEST(ReferenceObjectTest, FirstReferenceConstructsAndLastReleaseDestructs) {
    Probe probe;
    probe.AddReference();
    probe.AddReference();
    EXPECT_EQ(probe.calls, std::vector<std::string>{"construct"});
    probe.Release();
    EXPECT_EQ(probe.GetReferenceCount(), 1);
    EXPECT_EQ(probe.calls.size(), 1u);
    probe.Release();
    EXPECT_TRUE(probe.IsUnreferenced());
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"construct", "destruct"}));
    probe.AddReference();  // a surviving object constructs again
    EXPECT_EQ(probe.calls.back(), "construct");
}

// AddReferenceOnly raises the count without running the construct hook.
TEST(ReferenceObjectTest, AddReferenceOnlyNeverConstructs) {
    Probe probe;
    probe.AddReferenceOnly();
    EXPECT_EQ(probe.GetReferenceCount(), 1);
    EXPECT_TRUE(probe.calls.empty());
}

// destroyed is static so the local struct's destructor can reach it without a capture. The count
// proves the base hook deleted the heap object.
TEST(ReferenceObjectTest, BaseObjectDeletesItselfOnLastRelease) {
    static int destroyed = 0;
    struct Plain : CReferenceObject {
        ~Plain() override { ++destroyed; }
    };
    auto* plain = new Plain;
    plain->AddReference();
    plain->Release();
    EXPECT_EQ(destroyed, 1);
}

// Setting the pointer the holder already has leaves the count at 1 and does not construct again.
TEST(ReferencePointerTest, SettingTheHeldObjectAgainKeepsItLoaded) {
    Probe probe;
    CReferencePointer<Probe> holder(&probe);
    holder.SetPointer(&probe);
    EXPECT_EQ(probe.GetReferenceCount(), 1);
    EXPECT_EQ(probe.calls, std::vector<std::string>{"construct"});
    holder.Release();
    EXPECT_EQ(probe.calls.back(), "destruct");
    EXPECT_TRUE(holder.IsNull());
}

// SetPointer takes b's reference before releasing a's, so b constructs before a destructs.
TEST(ReferencePointerTest, NewReferenceIsTakenBeforeTheOldIsReleased) {
    std::vector<std::string> order;
    struct Ordered : CReferenceObject {
        std::vector<std::string>* order = nullptr;
        std::string name;
        void OnConstruct() override { order->push_back(name + " construct"); }
        void OnSelfDestruct() override { order->push_back(name + " destruct"); }
    };
    Ordered a, b;
    a.order = b.order = &order;
    a.name = "a";
    b.name = "b";
    CReferencePointer<Ordered> holder(&a);
    holder.SetPointer(&b);
    EXPECT_EQ(order, (std::vector<std::string>{"a construct", "b construct", "a destruct"}));
}

// A copied holder takes its own reference and gives it back when it leaves scope.
TEST(ReferencePointerTest, CopiesTakeTheirOwnReference) {
    Probe probe;
    CReferencePointer<Probe> first(&probe);
    {
        CReferencePointer<Probe> second(first);
        EXPECT_EQ(probe.GetReferenceCount(), 2);
    }
    EXPECT_EQ(probe.GetReferenceCount(), 1);
    first.Release();
}

}  // namespace
