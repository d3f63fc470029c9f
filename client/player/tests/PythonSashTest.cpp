// The sash and change-look managers.
#include <gtest/gtest.h>

#include <cstdint>

#include "client/player/PythonSash.h"

namespace {

// The three results of GetAttachedItem: whether the slot was found, and the window and cell it
// wrote.
struct SMaterial {
    bool found;
    uint8_t window;
    uint16_t cell;
};

// Works for both managers through their shared GetAttachedItem(index, window, cell) signature. The
// fields start at zero, so a miss is expected as (false, 0, 0) whatever the call leaves in them.
template <class Manager>
SMaterial Material(const Manager& manager, uint8_t index) {
    SMaterial m{false, 0, 0};
    m.found = manager.GetAttachedItem(index, m.window, m.cell);
    return m;
}

TEST(PythonSashTest, MaterialsAndPrice) {
    CPythonSash sash;
    sash.SetAttachedItem(500, 0, TItemCellPos(5, 12));  // reported in the inventory
    sash.SetAttachedItem(900, 1, TItemCellPos(1, 13));  // material 1 leaves the price
    sash.SetAttachedItem(700, 2, TItemCellPos(1, 14));  // no third material
    sash.SetResultItem(1, 2, 3);
    const struct {
        uint8_t index;
        SMaterial expected;
    } cases[] = {{0, {true, 1, 12}}, {1, {true, 1, 13}}, {2, {false, 0, 0}}};
    for (const auto& c : cases) {
        const SMaterial m = Material(sash, c.index);
        EXPECT_EQ(m.found, c.expected.found) << int(c.index);
        EXPECT_EQ(m.window, c.expected.window) << int(c.index);
        EXPECT_EQ(m.cell, c.expected.cell) << int(c.index);
    }
    EXPECT_EQ(sash.GetPrice(), 500u);
    // Clearing material 0 keeps the price; clearing material 1 takes the message's.
    sash.ClearAttachedItem(800, 0);
    EXPECT_EQ(sash.GetPrice(), 500u);
    EXPECT_EQ(Material(sash, 0).window, 0);
    sash.ClearAttachedItem(300, 1);
    EXPECT_EQ(sash.GetPrice(), 300u);
    EXPECT_EQ(Material(sash, 1).window, 0);
    // Clearing index 2, a slot that is not kept, leaves the price where material 1 put it.
    sash.ClearAttachedItem(100, 2);
    EXPECT_EQ(sash.GetPrice(), 300u);
    uint32_t a = 0, b = 0, c = 0;
    sash.GetResultItem(a, b, c);
    // Weighting the three values as digits checks both the values and their order in one compare:
    // 1, 2 and 3 give 123.
    EXPECT_EQ((a * 100) + (b * 10) + c, 123u);
    sash.Clear();
    sash.GetResultItem(a, b, c);
    // None of the four values can be negative, so a zero sum shows that Clear reset both the
    // result and the price.
    EXPECT_EQ(a + b + c + sash.GetPrice(), 0u);
}

TEST(PythonSashTest, ChangeLookMaterialsAndCost) {
    CPythonChangeLook changeLook;
    changeLook.SetCost(40);
    changeLook.SetAttachedItem(0, TItemCellPos(5, 7));
    changeLook.SetAttachedItem(1, TItemCellPos(2, 8));
    changeLook.SetAttachedItem(2, TItemCellPos(1, 9));
    // Window 5 reads back as 1 here too, and material 2 is not kept.
    EXPECT_EQ(Material(changeLook, 0).window, 1);
    EXPECT_EQ(Material(changeLook, 1).cell, 8);
    EXPECT_FALSE(Material(changeLook, 2).found);
    changeLook.ClearAttachedItem(0);
    EXPECT_EQ(Material(changeLook, 0).window, 0);
    EXPECT_EQ(Material(changeLook, 1).window, 1);
    // ClearAllAttachedItems empties every material but leaves the cost; only Clear resets the cost
    // to 0.
    changeLook.ClearAllAttachedItems();
    EXPECT_EQ(Material(changeLook, 1).window, 0);
    EXPECT_EQ(changeLook.GetCost(), 40u);
    changeLook.Clear();
    EXPECT_EQ(changeLook.GetCost(), 0u);
}

}  // namespace
