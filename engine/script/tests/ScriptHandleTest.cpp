/*
 * Checks CScriptHandleTable, a static table that maps an object address and a type to an integer
 * handle. Add gives a positive handle, answers the same handle when the same object and type are
 * added again, and gives 0 for null. Find tells a wrong type, an unknown handle and a removed
 * handle apart, and Get answers null in each of those cases. The table is shared by the whole
 * process, so each test removes what it added.
 */
#include <gtest/gtest.h>

#include "engine/script/ScriptHandle.h"

namespace {

struct Window {
    int id = 0;
};
struct Image {
    int id = 0;
};

TEST(ScriptHandleTest, HandsOutOneHandlePerObjectAndType) {
    Window a, b;
    const ScriptHandle ha = CScriptHandleTable::Add(&a);
    const ScriptHandle hb = CScriptHandleTable::Add(&b);
    EXPECT_GT(ha, 0);
    EXPECT_NE(ha, hb);
    // A second Add of the same object and type answers the handle it already has instead of a new
    // one.
    EXPECT_EQ(CScriptHandleTable::Add(&a), ha);
    EXPECT_EQ(CScriptHandleTable::Get<Window>(ha), &a);
    EXPECT_EQ(CScriptHandleTable::Get<Window>(hb), &b);
    // Null gets 0, which never finds anything (see the Find of 0 below).
    EXPECT_EQ(CScriptHandleTable::Add<Window>(nullptr), 0);
    // Without these removals the entries would stay behind and throw off the Count checks in later
    // tests.
    CScriptHandleTable::Remove(ha);
    CScriptHandleTable::Remove(hb);
}

TEST(ScriptHandleTest, LookupsTellWhyNothingIsFound) {
    Window window;
    const ScriptHandle handle = CScriptHandleTable::Add(&window);
    void* object = nullptr;
    EXPECT_EQ(CScriptHandleTable::Find(handle, ScriptHandleType<Image>(), object),
              CScriptHandleTable::ELookup::WrongType);
    EXPECT_EQ(CScriptHandleTable::Get<Image>(handle), nullptr);
    EXPECT_EQ(CScriptHandleTable::Find(handle + 1000, ScriptHandleType<Window>(), object),
              CScriptHandleTable::ELookup::Unknown);
    // A negative handle is unknown even when its absolute value was given out.
    EXPECT_EQ(CScriptHandleTable::Find(-handle, ScriptHandleType<Window>(), object),
              CScriptHandleTable::ELookup::Unknown);
    EXPECT_EQ(CScriptHandleTable::Find(0, ScriptHandleType<Window>(), object), CScriptHandleTable::ELookup::Unknown);

    // After RemoveObject, Find reports Removed rather than Unknown, so the table still knows the
    // handle was once given out.
    CScriptHandleTable::RemoveObject(&window);
    EXPECT_EQ(CScriptHandleTable::Find(handle, ScriptHandleType<Window>(), object),
              CScriptHandleTable::ELookup::Removed);
    EXPECT_EQ(CScriptHandleTable::Get<Window>(handle), nullptr);
}

TEST(ScriptHandleTest, RemovedHandlesAreNeverGivenOutAgain) {
    // Measured relative to the current count because other tests may leave entries behind.
    const size_t before = CScriptHandleTable::Count();
    Window window;
    const ScriptHandle first = CScriptHandleTable::Add(&window);
    CScriptHandleTable::Remove(first);
    // The same address comes back (a new object in freed memory): it gets a new handle, and
    // the old one still finds nothing.
    const ScriptHandle second = CScriptHandleTable::Add(&window);
    EXPECT_NE(second, first);
    EXPECT_EQ(CScriptHandleTable::Get<Window>(first), nullptr);
    EXPECT_EQ(CScriptHandleTable::Get<Window>(second), &window);
    // Only one entry more: the removed first handle is not counted.
    EXPECT_EQ(CScriptHandleTable::Count(), before + 1);
    CScriptHandleTable::RemoveObject(&window);
    EXPECT_EQ(CScriptHandleTable::Count(), before);
}

TEST(ScriptHandleTest, AnObjectOfTwoTypesHasAHandlePerType) {
    struct Both : Window, Image {};
    Both both;
    // The object is stored once as a Window and once as an Image. The Image base sits at its own
    // address inside Both, which is why the checks compare against static_cast.
    const ScriptHandle asWindow = CScriptHandleTable::Add<Window>(&both);
    const ScriptHandle asImage = CScriptHandleTable::Add<Image>(&both);
    EXPECT_NE(asWindow, asImage);
    EXPECT_EQ(CScriptHandleTable::Get<Image>(asImage), static_cast<Image*>(&both));
    // Removing the object as a Window leaves its Image handle in place.
    CScriptHandleTable::RemoveObject<Window>(&both);
    EXPECT_EQ(CScriptHandleTable::Get<Window>(asWindow), nullptr);
    EXPECT_EQ(CScriptHandleTable::Get<Image>(asImage), static_cast<Image*>(&both));
    CScriptHandleTable::RemoveObject<Image>(&both);
    EXPECT_EQ(CScriptHandleTable::Get<Image>(asImage), nullptr);
}

}  // namespace
