// The trade state: each side's setters and getters, the slot, socket and attribute ranges, what
// removing an item keeps, and the flags Clear leaves.
#include <gtest/gtest.h>

#include <string>

#include "client/features/PythonExchange.h"

namespace {

using Side = CPythonExchange::SExchangeData;

// Names the side for SCOPED_TRACE and picks which setters SetItem and the checks use; both entries
// of kSides run the same test body.
struct SideCase {
    const char* name;
    bool isSelf;
};
const SideCase kSides[] = {{"self", true}, {"target", false}};

// Fills slot `slot` of one side through that side's setters.
void SetItem(CPythonExchange& exchange, bool isSelf, int slot, uint32_t vnum) {
    if (isSelf) {
        exchange.SetItemToSelf(slot, vnum, 3);
        // Socket 2 gets vnum + 1 and the transmutation gets vnum + 2, so each slot's values
        // differ: slot 23 holds vnum 123, socket 124 and transmutation 125.
        exchange.SetItemTorvaSocketToSelf(slot, 2, vnum + 1);
        exchange.SetItemAttributeToSelf(slot, 6, 9, -7);
    } else {
        exchange.SetItemToTarget(slot, vnum, 3);
        exchange.SetItemTorvaSocketToTarget(slot, 2, vnum + 1);
        exchange.SetItemAttributeToTarget(slot, 6, 9, -7);
    }
    // Both sides share this setter, and its flag picks the side, true for self.
    exchange.SetItemTransmutation(slot, vnum + 2, isSelf);
}

TEST(PythonExchangeTest, EachSideKeepsItsOwnSlotsInRange) {
    for (const SideCase& side : kSides) {
        SCOPED_TRACE(side.name);
        // A fresh exchange for each side keeps the other side empty, which the checks on other
        // rely on.
        CPythonExchange exchange;
        // Slots 24, 256 and -1 lie outside the 24 slots and the setters ignore them: nothing is
        // written, and 256 (vnum 356) does not wrap into slot 0, which still reads vnum 100.
        for (int slot : {0, 23, 24, 256, -1}) SetItem(exchange, side.isSelf, slot, 100 + slot);
        // These are references into exchange, so the reads after the later setter calls see the
        // new values.
        const Side& mine = exchange.GetSide(side.isSelf);
        const Side& other = exchange.GetSide(!side.isSelf);

        struct Read {
            int slot;
            uint32_t vnum, count, socket, transmutation;
        };
        const Read reads[] = {
            {0, 100, 3, 101, 102}, {23, 123, 3, 124, 125}, {24, 0, 0, 0, 0}, {256, 0, 0, 0, 0}, {-1, 0, 0, 0, 0}};
        for (const Read& r : reads) {
            EXPECT_EQ(CPythonExchange::GetItemVnum(mine, r.slot), r.vnum) << r.slot;
            EXPECT_EQ(CPythonExchange::GetItemCount(mine, r.slot), r.count) << r.slot;
            EXPECT_EQ(CPythonExchange::GetItemSocket(mine, r.slot, 2), r.socket) << r.slot;
            EXPECT_EQ(CPythonExchange::GetItemTransmutation(mine, r.slot), r.transmutation) << r.slot;
            const CPythonExchange::SAttribute attribute = CPythonExchange::GetItemAttribute(mine, r.slot, 6);
            // Only the filled slots carry attribute 6 as type 9 with value -7; the out-of-range
            // rows expect zeros.
            EXPECT_EQ(attribute.type, r.vnum ? 9 : 0) << r.slot;
            EXPECT_EQ(attribute.value, r.vnum ? -7 : 0) << r.slot;
            EXPECT_EQ(CPythonExchange::GetItemVnum(other, r.slot), 0u) << r.slot;
            EXPECT_EQ(CPythonExchange::GetItemTransmutation(other, r.slot), 0u) << r.slot;
        }

        // Socket 3 and attribute 7 are outside the item: ignored when set, 0 when read.
        if (side.isSelf) {
            // Slot 1 is never filled, so a nonzero read of its socket 0 or attribute 0 below would
            // mean these writes spilled past slot 0.
            exchange.SetItemTorvaSocketToSelf(0, 3, 55);
            exchange.SetItemAttributeToSelf(0, 7, 1, 1);
        } else {
            exchange.SetItemTorvaSocketToTarget(0, 3, 55);
            exchange.SetItemAttributeToTarget(0, 7, 1, 1);
        }
        EXPECT_EQ(CPythonExchange::GetItemSocket(mine, 0, 3), 0u);
        EXPECT_EQ(CPythonExchange::GetItemSocket(mine, 0, -1), 0u);
        EXPECT_EQ(CPythonExchange::GetItemSocket(mine, 1, 0), 0u);  // the neighbour beyond socket 2
        EXPECT_EQ(CPythonExchange::GetItemAttribute(mine, 0, 7).type, 0);
        EXPECT_EQ(CPythonExchange::GetItemAttribute(mine, 1, 0).type, 0);

        // Removing clears vnum and count only; a new item overwrites the rest.
        if (side.isSelf)
            exchange.DelItemOfSelf(23);
        else
            exchange.DelItemOfTarget(23);
        EXPECT_EQ(CPythonExchange::GetItemVnum(mine, 23), 0u);
        EXPECT_EQ(CPythonExchange::GetItemCount(mine, 23), 0u);
        // Slot 23 keeps its socket and transmutation, 124 and 125, after the removal, until
        // SetItem with vnum 7 writes 8 and 9 over them.
        EXPECT_EQ(CPythonExchange::GetItemSocket(mine, 23, 2), 124u);
        EXPECT_EQ(CPythonExchange::GetItemTransmutation(mine, 23), 125u);
        SetItem(exchange, side.isSelf, 23, 7);
        EXPECT_EQ(CPythonExchange::GetItemSocket(mine, 23, 2), 8u);
        EXPECT_EQ(CPythonExchange::GetItemTransmutation(mine, 23), 9u);
    }
}

TEST(PythonExchangeTest, NamesKeepTwentyFourCharactersAndClearKeepsTheFlags) {
    CPythonExchange exchange;
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    exchange.SetSelfName(thirty.c_str());
    exchange.SetTargetName("Partner");
    // The 30-character name comes back cut to its first 24 characters, while a shorter name is
    // kept whole.
    EXPECT_EQ(std::string(exchange.GetSelf().name), thirty.substr(0, 24));
    EXPECT_EQ(std::string(exchange.GetTarget().name), "Partner");

    // Any nonzero accept value reads as true, and setting the target's flag leaves self's flag
    // false.
    exchange.SetAcceptToTarget(5);
    exchange.SetElkToSelf(4000000000u);
    exchange.SetWonToTarget(2);
    exchange.SetRaceToSelf(3);
    exchange.SetLevelToTarget(99);
    EXPECT_TRUE(exchange.GetTarget().accept);
    EXPECT_FALSE(exchange.GetSelf().accept);
    EXPECT_EQ(exchange.GetSelf().elk, 4000000000u);
    EXPECT_EQ(exchange.GetTarget().won, 2u);
    EXPECT_EQ(exchange.GetSelf().race, 3u);
    EXPECT_EQ(exchange.GetTarget().level, 99u);

    exchange.Start();
    exchange.SetElkMode(true);
    // Clear resets both sides' data (elk to 0, name to empty, accept to false) but keeps the
    // trading and elk-mode flags; only End turns trading off.
    exchange.Clear();
    EXPECT_TRUE(exchange.isTrading());
    EXPECT_TRUE(exchange.GetElkMode());
    EXPECT_EQ(exchange.GetSelf().elk, 0u);
    EXPECT_EQ(std::string(exchange.GetSelf().name), "");
    EXPECT_FALSE(exchange.GetTarget().accept);
    exchange.End();
    EXPECT_FALSE(exchange.isTrading());
}

}  // namespace
