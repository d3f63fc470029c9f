#include <gtest/gtest.h>

#include "platform/window/KeyCodes.h"
#include "platform/window/KeyboardDevice.h"
#include "platform/window/tests/WindowFixture.h"

namespace {

class KeyboardDeviceTest : public windowtest::WindowFixture {};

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

}  // namespace
