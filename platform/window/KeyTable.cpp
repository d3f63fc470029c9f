/*
 * Translates SDL scancodes into DirectInput scan codes and virtual keys, and DirectInput codes
 * back into a scancode, all from the single kKeys table. GetTables turns that table into three
 * lookup arrays the first time any lookup runs. DikFromScancode and VirtualKeyFromScancode check
 * the range and then index. VirtualKeyFromScancode first asks KeypadNavigationKey when Num Lock is
 * off. ScancodeFromDik gives the first-listed scancode for a code.
 */
#include <SDL_scancode.h>

#include <array>

#include "platform/window/KeyCodes.h"

namespace window {
namespace {

// A dik or vk of 0 means the key has no such code; several media and international rows carry a
// DirectInput code but no virtual key.
struct KeyRow {
    SDL_Scancode scancode;
    uint8_t dik;
    uint8_t vk;
};

// One row per key the keyboard layer knows; order does not matter.
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_A, DIK_A, 'A'},
    {SDL_SCANCODE_B, DIK_B, 'B'},
    {SDL_SCANCODE_C, DIK_C, 'C'},
    {SDL_SCANCODE_D, DIK_D, 'D'},
    {SDL_SCANCODE_E, DIK_E, 'E'},
    {SDL_SCANCODE_F, DIK_F, 'F'},
    {SDL_SCANCODE_G, DIK_G, 'G'},
    {SDL_SCANCODE_H, DIK_H, 'H'},
    {SDL_SCANCODE_I, DIK_I, 'I'},
    {SDL_SCANCODE_J, DIK_J, 'J'},
    {SDL_SCANCODE_K, DIK_K, 'K'},
    {SDL_SCANCODE_L, DIK_L, 'L'},
    {SDL_SCANCODE_M, DIK_M, 'M'},
    {SDL_SCANCODE_N, DIK_N, 'N'},
    {SDL_SCANCODE_O, DIK_O, 'O'},
    {SDL_SCANCODE_P, DIK_P, 'P'},
    {SDL_SCANCODE_Q, DIK_Q, 'Q'},
    {SDL_SCANCODE_R, DIK_R, 'R'},
    {SDL_SCANCODE_S, DIK_S, 'S'},
    {SDL_SCANCODE_T, DIK_T, 'T'},
    {SDL_SCANCODE_U, DIK_U, 'U'},
    {SDL_SCANCODE_V, DIK_V, 'V'},
    {SDL_SCANCODE_W, DIK_W, 'W'},
    {SDL_SCANCODE_X, DIK_X, 'X'},
    {SDL_SCANCODE_Y, DIK_Y, 'Y'},
    {SDL_SCANCODE_Z, DIK_Z, 'Z'},
    {SDL_SCANCODE_1, DIK_1, '1'},
    {SDL_SCANCODE_2, DIK_2, '2'},
    {SDL_SCANCODE_3, DIK_3, '3'},
    {SDL_SCANCODE_4, DIK_4, '4'},
    {SDL_SCANCODE_5, DIK_5, '5'},
    {SDL_SCANCODE_6, DIK_6, '6'},
    {SDL_SCANCODE_7, DIK_7, '7'},
    {SDL_SCANCODE_8, DIK_8, '8'},
    {SDL_SCANCODE_9, DIK_9, '9'},
    {SDL_SCANCODE_0, DIK_0, '0'},
    {SDL_SCANCODE_RETURN, DIK_RETURN, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, DIK_BACK, VK_BACK},
    {SDL_SCANCODE_TAB, DIK_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, DIK_SPACE, VK_SPACE},
    {SDL_SCANCODE_MINUS, DIK_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, DIK_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET, VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_GRAVE, DIK_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_COMMA, DIK_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, DIK_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, DIK_SLASH, VK_OEM_2},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL, VK_CAPITAL},
    {SDL_SCANCODE_F1, DIK_F1, VK_F1},
    {SDL_SCANCODE_F2, DIK_F2, VK_F1 + 1},
    {SDL_SCANCODE_F3, DIK_F3, VK_F1 + 2},
    {SDL_SCANCODE_F4, DIK_F4, VK_F1 + 3},
    {SDL_SCANCODE_F5, DIK_F5, VK_F1 + 4},
    {SDL_SCANCODE_F6, DIK_F6, VK_F1 + 5},
    {SDL_SCANCODE_F7, DIK_F7, VK_F1 + 6},
    {SDL_SCANCODE_F8, DIK_F8, VK_F1 + 7},
    {SDL_SCANCODE_F9, DIK_F9, VK_F1 + 8},
    {SDL_SCANCODE_F10, DIK_F10, VK_F1 + 9},
    {SDL_SCANCODE_F11, DIK_F11, VK_F1 + 10},
    {SDL_SCANCODE_F12, DIK_F12, VK_F1 + 11},
    {SDL_SCANCODE_F13, DIK_F13, VK_F1 + 12},
    {SDL_SCANCODE_F14, DIK_F14, VK_F1 + 13},
    {SDL_SCANCODE_F15, DIK_F15, VK_F1 + 14},
    {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ, VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL, VK_SCROLL},
    {SDL_SCANCODE_PAUSE, DIK_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_INSERT, DIK_INSERT, VK_INSERT},
    {SDL_SCANCODE_HOME, DIK_HOME, VK_HOME},
    {SDL_SCANCODE_PAGEUP, DIK_PRIOR, VK_PRIOR},
    {SDL_SCANCODE_DELETE, DIK_DELETE, VK_DELETE},
    {SDL_SCANCODE_END, DIK_END, VK_END},
    {SDL_SCANCODE_PAGEDOWN, DIK_NEXT, VK_NEXT},
    {SDL_SCANCODE_RIGHT, DIK_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_LEFT, DIK_LEFT, VK_LEFT},
    {SDL_SCANCODE_DOWN, DIK_DOWN, VK_DOWN},
    {SDL_SCANCODE_UP, DIK_UP, VK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK, VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, DIK_ADD, VK_ADD},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER, VK_RETURN},
    {SDL_SCANCODE_KP_1, DIK_NUMPAD1, VK_NUMPAD0 + 1},
    {SDL_SCANCODE_KP_2, DIK_NUMPAD2, VK_NUMPAD0 + 2},
    {SDL_SCANCODE_KP_3, DIK_NUMPAD3, VK_NUMPAD0 + 3},
    {SDL_SCANCODE_KP_4, DIK_NUMPAD4, VK_NUMPAD0 + 4},
    {SDL_SCANCODE_KP_5, DIK_NUMPAD5, VK_NUMPAD0 + 5},
    {SDL_SCANCODE_KP_6, DIK_NUMPAD6, VK_NUMPAD0 + 6},
    {SDL_SCANCODE_KP_7, DIK_NUMPAD7, VK_NUMPAD0 + 7},
    {SDL_SCANCODE_KP_8, DIK_NUMPAD8, VK_NUMPAD0 + 8},
    {SDL_SCANCODE_KP_9, DIK_NUMPAD9, VK_NUMPAD0 + 9},
    {SDL_SCANCODE_KP_0, DIK_NUMPAD0, VK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL, VK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102, VK_OEM_102},
    {SDL_SCANCODE_APPLICATION, DIK_APPS, VK_APPS},
    {SDL_SCANCODE_POWER, DIK_POWER, 0},
    {SDL_SCANCODE_KP_EQUALS, DIK_NUMPADEQUALS, 0},
    {SDL_SCANCODE_KP_COMMA, DIK_NUMPADCOMMA, 0},
    {SDL_SCANCODE_INTERNATIONAL1, DIK_ABNT_C1, 0},
    {SDL_SCANCODE_INTERNATIONAL2, DIK_KANA, 0},
    {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN, 0},
    {SDL_SCANCODE_INTERNATIONAL4, DIK_CONVERT, 0},
    {SDL_SCANCODE_INTERNATIONAL5, DIK_NOCONVERT, 0},
    {SDL_SCANCODE_LCTRL, DIK_LCONTROL, VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, DIK_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LALT, DIK_LMENU, VK_MENU},
    {SDL_SCANCODE_LGUI, DIK_LWIN, VK_LWIN},
    {SDL_SCANCODE_RCTRL, DIK_RCONTROL, VK_CONTROL},
    {SDL_SCANCODE_RSHIFT, DIK_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RALT, DIK_RMENU, VK_MENU},
    {SDL_SCANCODE_RGUI, DIK_RWIN, VK_RWIN},
    {SDL_SCANCODE_MUTE, DIK_MUTE, VK_VOLUME_MUTE},
    {SDL_SCANCODE_AUDIOMUTE, DIK_MUTE, VK_VOLUME_MUTE},
    {SDL_SCANCODE_VOLUMEUP, DIK_VOLUMEUP, VK_VOLUME_UP},
    {SDL_SCANCODE_VOLUMEDOWN, DIK_VOLUMEDOWN, VK_VOLUME_DOWN},
    {SDL_SCANCODE_AUDIONEXT, DIK_NEXTTRACK, VK_MEDIA_NEXT_TRACK},
    {SDL_SCANCODE_AUDIOPREV, DIK_PREVTRACK, VK_MEDIA_PREV_TRACK},
    {SDL_SCANCODE_AUDIOSTOP, DIK_MEDIASTOP, VK_MEDIA_STOP},
    {SDL_SCANCODE_AUDIOPLAY, DIK_PLAYPAUSE, VK_MEDIA_PLAY_PAUSE},
    {SDL_SCANCODE_MEDIASELECT, DIK_MEDIASELECT, 0},
    {SDL_SCANCODE_WWW, DIK_WEBHOME, 0},
    {SDL_SCANCODE_MAIL, DIK_MAIL, 0},
    {SDL_SCANCODE_CALCULATOR, DIK_CALCULATOR, 0},
    {SDL_SCANCODE_COMPUTER, DIK_MYCOMPUTER, 0},
    {SDL_SCANCODE_AC_SEARCH, DIK_WEBSEARCH, 0},
    {SDL_SCANCODE_AC_HOME, DIK_WEBHOME, 0},
    {SDL_SCANCODE_AC_BACK, DIK_WEBBACK, 0},
    {SDL_SCANCODE_AC_FORWARD, DIK_WEBFORWARD, 0},
    {SDL_SCANCODE_AC_STOP, DIK_WEBSTOP, 0},
    {SDL_SCANCODE_AC_REFRESH, DIK_WEBREFRESH, 0},
    {SDL_SCANCODE_AC_BOOKMARKS, DIK_WEBFAVORITES, 0},
    {SDL_SCANCODE_SLEEP, DIK_SLEEP, 0},
};

// Ties the array sizes to SDL's scancode count, so every SDL_Scancode in kKeys indexes inside the
// tables; the build stops if the two ever differ.
static_assert(SDL_NUM_SCANCODES == kScancodeCount);

// dik and vk are indexed by scancode and scancode by DirectInput code; the {} initialisers leave
// every unlisted entry at 0, which reads as "none".
struct Tables {
    std::array<uint8_t, kScancodeCount> dik{};
    std::array<uint8_t, kScancodeCount> vk{};
    // Wider than a byte because scancodes run up to 511.
    std::array<uint16_t, 256> scancode{};
};

// The lambda runs once, on the first call; a function-local static is initialised exactly once,
// even when first calls overlap on several threads.
const Tables& GetTables() {
    static const Tables tables = [] {
        Tables t;
        // Example: the row {SDL_SCANCODE_A, DIK_A, 'A'} sets dik[4] = 0x1E, vk[4] = 0x41 and
        // scancode[0x1E] = 4.
        for (const KeyRow& row : kKeys) {
            t.dik[row.scancode] = row.dik;
            // SDL_SCANCODE_BACKSLASH and SDL_SCANCODE_NONUSHASH both carry DIK_BACKSLASH; the == 0
            // test below keeps BACKSLASH, listed first. The same holds for MUTE before AUDIOMUTE
            // and WWW before AC_HOME. Scancode 0 works as the empty mark because no row lists it.
            t.vk[row.scancode] = row.vk;
            // The first scancode listed for a scan code is the one tests press for it.
            if (t.scancode[row.dik] == 0) t.scancode[row.dik] = static_cast<uint16_t>(row.scancode);
        }
        return t;
    }();
    return tables;
}

// Keypad keys with Num Lock off, as the original keyboard driver reports them.
uint8_t KeypadNavigationKey(int scancode) {
    // Keypad 5 has no arrow and gives VK_CLEAR. Keypad operators, Enter and all other keys return
    // 0, so the caller falls back to the table.
    switch (scancode) {
        case SDL_SCANCODE_KP_7:
            return VK_HOME;
        case SDL_SCANCODE_KP_8:
            return VK_UP;
        case SDL_SCANCODE_KP_9:
            return VK_PRIOR;
        case SDL_SCANCODE_KP_4:
            return VK_LEFT;
        case SDL_SCANCODE_KP_5:
            return VK_CLEAR;
        case SDL_SCANCODE_KP_6:
            return VK_RIGHT;
        case SDL_SCANCODE_KP_1:
            return VK_END;
        case SDL_SCANCODE_KP_2:
            return VK_DOWN;
        case SDL_SCANCODE_KP_3:
            return VK_NEXT;
        case SDL_SCANCODE_KP_0:
            return VK_INSERT;
        case SDL_SCANCODE_KP_PERIOD:
            return VK_DELETE;
        default:
            return 0;
    }
}

}  // namespace

// Negative or too-large values, such as 512, return 0 before any array is indexed.
uint8_t DikFromScancode(int scancode) {
    if (scancode < 0 || scancode >= kScancodeCount) return 0;
    return GetTables().dik[scancode];
}

// No range check is needed because every uint8_t is below 256. Codes no row lists give 0. Example:
// DIK_NUMPADENTER (0x9C) gives SDL_SCANCODE_KP_ENTER.
int ScancodeFromDik(uint8_t dik) { return GetTables().scancode[dik]; }

// Example: keypad 8 with numLock false gives VK_UP (0x26); with numLock true it falls through to
// the table and gives VK_NUMPAD0 + 8 = 0x68.
uint8_t VirtualKeyFromScancode(int scancode, bool numLock) {
    if (scancode < 0 || scancode >= kScancodeCount) return 0;
    if (!numLock) {
        // A 0 from KeypadNavigationKey means "not a navigation key", so keypad Enter still reaches
        // the table's VK_RETURN with Num Lock off.
        if (const uint8_t navigation = KeypadNavigationKey(scancode)) return navigation;
    }
    // Left and right Ctrl, Shift and Alt share one virtual key, and keypad Enter shares VK_RETURN
    // with Enter; only the DirectInput codes tell them apart.
    return GetTables().vk[scancode];
}

}  // namespace window
