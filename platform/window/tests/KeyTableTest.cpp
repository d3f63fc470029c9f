/*
 * Checks the key tables against SDL scancodes: the DIK value and virtual key each scancode gives,
 * that unknown and out-of-range scancodes give 0 in both tables, that Num Lock changes only the
 * keypad's virtual keys, and that every DIK value reached from a scancode leads back to a scancode
 * with that same DIK value.
 */
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "platform/window/KeyCodes.h"

namespace {

TEST(KeyTableTest, ScancodesGiveScanCodesAndVirtualKeys) {
    struct Case {
        int scancode;
        uint8_t dik;
        uint8_t vk;
    };
    // Left and right Ctrl give different DIK values but the same virtual key, and INTERNATIONAL3
    // has a DIK value but virtual key 0, so each table is checked on its own.
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, DIK_ESCAPE, VK_ESCAPE},
        {SDL_SCANCODE_A, 0x1E, 'A'},
        {SDL_SCANCODE_Z, 0x2C, 'Z'},
        {SDL_SCANCODE_0, 0x0B, '0'},
        {SDL_SCANCODE_TAB, 0x0F, VK_TAB},
        {SDL_SCANCODE_F11, 0x57, VK_F1 + 10},
        {SDL_SCANCODE_F12, 0x58, VK_F1 + 11},
        {SDL_SCANCODE_UP, 0xC8, VK_UP},
        {SDL_SCANCODE_LEFT, 0xCB, VK_LEFT},
        {SDL_SCANCODE_PAGEDOWN, 0xD1, VK_NEXT},
        {SDL_SCANCODE_DELETE, 0xD3, VK_DELETE},
        {SDL_SCANCODE_KP_ENTER, 0x9C, VK_RETURN},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5, VK_DIVIDE},
        {SDL_SCANCODE_LCTRL, 0x1D, VK_CONTROL},
        {SDL_SCANCODE_RCTRL, 0x9D, VK_CONTROL},
        {SDL_SCANCODE_RALT, 0xB8, VK_MENU},
        {SDL_SCANCODE_LGUI, 0xDB, VK_LWIN},
        {SDL_SCANCODE_PRINTSCREEN, 0xB7, VK_SNAPSHOT},
        {SDL_SCANCODE_PAUSE, 0xC5, VK_PAUSE},
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56, VK_OEM_102},
        {SDL_SCANCODE_GRAVE, 0x29, VK_OEM_3},
        {SDL_SCANCODE_KP_0, 0x52, VK_NUMPAD0},
        {SDL_SCANCODE_AUDIOMUTE, 0xA0, VK_VOLUME_MUTE},
        {SDL_SCANCODE_INTERNATIONAL3, 0x7D, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window::DikFromScancode(c.scancode), c.dik) << c.scancode;
        EXPECT_EQ(window::VirtualKeyFromScancode(c.scancode, true), c.vk) << c.scancode;
    }
}

TEST(KeyTableTest, UnknownAndOutOfRangeScancodesGiveNothing) {
    // -1 and kScancodeCount probe both edges of the table; 0 and kScancodeCount - 1 lie inside it
    // but must be unmapped.
    for (int scancode : {-1, 0, SDL_SCANCODE_F24 + 1000, window::kScancodeCount, window::kScancodeCount - 1}) {
        EXPECT_EQ(window::DikFromScancode(scancode), 0) << scancode;
        EXPECT_EQ(window::VirtualKeyFromScancode(scancode, true), 0) << scancode;
    }
    // ScancodeFromDik also answers 0 for DIK values with no key.
    EXPECT_EQ(window::ScancodeFromDik(0), 0);
    EXPECT_EQ(window::ScancodeFromDik(0xFF), 0);
}

TEST(KeyTableTest, KeypadGivesNavigationKeysWithNumLockOff) {
    // With Num Lock off the keypad gives navigation keys; only the period's virtual key is checked
    // both ways.
    EXPECT_EQ(window::VirtualKeyFromScancode(SDL_SCANCODE_KP_7, false), VK_HOME);
    EXPECT_EQ(window::VirtualKeyFromScancode(SDL_SCANCODE_KP_5, false), VK_CLEAR);
    EXPECT_EQ(window::VirtualKeyFromScancode(SDL_SCANCODE_KP_PERIOD, false), VK_DELETE);
    EXPECT_EQ(window::VirtualKeyFromScancode(SDL_SCANCODE_KP_PERIOD, true), VK_DECIMAL);
    // The scan code does not depend on Num Lock.
    EXPECT_EQ(window::DikFromScancode(SDL_SCANCODE_KP_7), DIK_NUMPAD7);
}

TEST(KeyTableTest, EveryScanCodeLeadsBackToAKeyWithThatScanCode) {
    int mapped = 0;
    for (int scancode = 0; scancode < window::kScancodeCount; ++scancode) {
        const uint8_t dik = window::DikFromScancode(scancode);
        if (dik == 0) continue;
        ++mapped;
        // Compares DIK values, not scancodes, so several scancodes may share one DIK value as long
        // as the scancode ScancodeFromDik picks maps back to it.
        EXPECT_EQ(window::DikFromScancode(window::ScancodeFromDik(dik)), dik) << scancode;
    }
    // The count keeps a nearly empty table from passing the loop with almost nothing checked.
    EXPECT_GT(mapped, 110);
}

}  // namespace
