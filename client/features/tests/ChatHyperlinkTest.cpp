// The hyperlink text of a clicked item or link target.
#include <gtest/gtest.h>

#include <string>

#include "client/features/ChatHyperlink.h"
#include "client/features/tests/HyperlinkTables.h"

namespace {

TEST(ChatHyperlinkTest, TargetsBecomeColouredLinks) {
    hyperlinktest::HyperlinkTables tables;
    struct Case {
        const char* link;
        const char* text;
    };
    const Case cases[] = {
        {"item:1:0:0:0:0:0", "|cfff1e6c0|Hitem:1:0:0:0:0:0|h[Sword]|h|r"},
        {"item:1::0:0:0:0:0", "|cfff1e6c0|Hitem:1:0:0:0:0:0|h[Sword]|h|r"},  // the empty piece goes
        {"item:1::0:0:0:0", ""},                                             // six pieces
        {"item:2:0:0:0:0:0", ""},                                            // no such item
        {"item:1g:0:0:0:0:0", ""},                                           // -1: no such item
        {"item:1:A:ff:0:0:3", "|cfff1e6c0|Hitem:1:a:ff:0:0:3|h[Sword]|h|r"},
        {"item:1:0:0:0:0:0:5", "|cfff1e6c0|Hitem:1:0:0:0:0:0|h[Sword]|h|r"},  // eight pieces: no pair
        {"item:1:0:0:0:0:0:5:100", "|cffffc700|Hitem:1:0:0:0:0:0:5:100|h[Sword]|h|r"},
        {"item:1:0:0:0:0:0:5:100:6", "|cffffc700|Hitem:1:0:0:0:0:0:5:100|h[Sword]|h|r"},
        {"item:1:0:0:0:0:0:1f:-7:x:4294967297", "|cffffc700|Hitem:1:0:0:0:0:0:1f:-7:ffffffff:1|h[Sword]|h|r"},
        {"item:c47c:0:a:0:0:0", "|cfff1e6c0|Hitem:c47c:0:a:0:0:0|h[Whirl Book]|h|r"},  // 50300, skill 10
        {"item:c47c:0:b:0:0:0", "|cfff1e6c0|Hitem:c47c:0:b:0:0:0|h[Book]|h|r"},        // unknown skill
        {"item:111d8:0:65:0:0:0", "|cfff1e6c0|Hitem:111d8:0:65:0:0:0|h[Wolf Marble]|h|r"},
        {"item:111d8:0:66:0:0:0", "|cfff1e6c0|Hitem:111d8:0:66:0:0:0|h[ Marble]|h|r"},  // no such monster
        {"link:abc", "|cffc9c0f1|H|habc|h|r"},
        {"link", ""},
        {"", ""},
        {"shop:1:2", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GetLinkFromHyperlink(c.link), c.text) << c.link;
}

TEST(ChatHyperlinkTest, ALongAttributedLinkStopsBeforeThePairThatWouldNotFit) {
    hyperlinktest::HyperlinkTables tables;
    std::string link = "item:1:0:0:0:0:0";
    for (int i = 0; i < 40; ++i) link += ":ffffffff:-2147483648";
    link += ":1";  // a type without a value is no pair
    const std::string text = GetLinkFromHyperlink(link);
    const std::string pair = ":ffffffff:-2147483648";  // 21 characters
    // 16 characters of values and 11 pairs make 247; a twelfth would pass the 267 the buffer holds.
    std::string expected = "item:1:0:0:0:0:0";
    for (int i = 0; i < 11; ++i) expected += pair;
    EXPECT_EQ(text, "|cffffc700|H" + expected + "|h[Sword]|h|r");
}

}  // namespace
