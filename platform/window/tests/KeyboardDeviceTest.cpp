#include <gtest/gtest.h>

#include <vector>

#include "platform/window/KeyCodes.h"
#include "platform/window/KeyboardDevice.h"
#include "platform/window/tests/WindowFixture.h"

namespace {

class KeyboardDeviceTest : public windowtest::WindowFixture {
protected:
    // A key as the window system reports it: the event, and the held state it leaves.
    void Key(uint8_t dik, bool down) {
        window::InputEvent event;
        event.type = down ? window::EventType::KeyDown : window::EventType::KeyUp;
        event.window = m_window;
        event.scancode = window::ScancodeFromDik(dik);
        m_fake->Push(event);
        m_fake->SetDikKey(dik, down);
    }
    // The scan codes a read reports held.
    std::vector<int> Held(window::KeyboardDevice& keyboard) {
        uint8_t state[256];
        std::vector<int> held;
        if (!keyboard.GetState(state)) return {-1};
        for (int dik = 0; dik < 256; ++dik)
            if (state[dik] & 0x80) held.push_back(dik);
        return held;
    }
};

TEST_F(KeyboardDeviceTest, ReadsOnlyInTheForeground) {
    window::KeyboardDevice keyboard(m_window);
    uint8_t state[256];
    EXPECT_FALSE(keyboard.Acquire());  // not shown yet
    EXPECT_FALSE(keyboard.GetState(state));

    window::ShowWindow(m_window, true);
    ASSERT_TRUE(keyboard.Acquire());
    m_fake->SetDikKey(DIK_UP, true);
    m_fake->SetDikKey(DIK_A, true);
    ASSERT_TRUE(keyboard.GetState(state));
    for (int dik = 0; dik < 256; ++dik) {
        EXPECT_EQ(state[dik], (dik == DIK_UP || dik == DIK_A) ? 0x80 : 0) << dik;
    }

    // Losing the focus loses the device until it is acquired again in the foreground.
    Push(window::EventType::FocusLost);
    EXPECT_FALSE(keyboard.GetState(state));
    EXPECT_FALSE(keyboard.Acquire());
    Push(window::EventType::FocusGained);
    EXPECT_FALSE(keyboard.GetState(state));
    EXPECT_TRUE(keyboard.Acquire());
    EXPECT_TRUE(keyboard.GetState(state));

    keyboard.Unacquire();
    EXPECT_FALSE(keyboard.GetState(state));
}

// A key pressed and released between two reads (a tap shorter than a frame) is read as held
// once, then as released; a key held across reads is read held each time.
TEST_F(KeyboardDeviceTest, APressReleasedBeforeTheReadIsReadHeldOnce) {
    window::KeyboardDevice keyboard(m_window);
    window::ShowWindow(m_window, true);
    ASSERT_TRUE(keyboard.Acquire());
    Key(DIK_RETURN, true);
    Key(DIK_RETURN, false);
    EXPECT_EQ(Held(keyboard), std::vector<int>{DIK_RETURN});
    EXPECT_EQ(Held(keyboard), std::vector<int>{});

    Key(DIK_UP, true);
    Key(DIK_ESCAPE, true);
    Key(DIK_ESCAPE, false);
    EXPECT_EQ(Held(keyboard), (std::vector<int>{DIK_ESCAPE, DIK_UP}));
    EXPECT_EQ(Held(keyboard), std::vector<int>{DIK_UP});
    Key(DIK_UP, false);
    EXPECT_EQ(Held(keyboard), std::vector<int>{});

    // Taps the device could not read (in the background) are not the program's.
    Push(window::EventType::FocusLost);
    Key(DIK_ESCAPE, true);
    Key(DIK_ESCAPE, false);
    EXPECT_EQ(Held(keyboard), std::vector<int>{-1});
    Push(window::EventType::FocusGained);
    EXPECT_EQ(Held(keyboard), std::vector<int>{-1}) << "lost until acquired again";
    ASSERT_TRUE(keyboard.Acquire());
    EXPECT_EQ(Held(keyboard), std::vector<int>{});
}

}  // namespace
