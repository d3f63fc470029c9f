/*
 * Checks that the keyboard layer turns scan-code states set on a fake window backend into KeyDown
 * and KeyUp callbacks, one Update at a time. A recording subclass writes each callback as a
 * string, and Frame clears that record, runs one Update and returns it, so each test compares the
 * exact events of a frame. The fixture creates and shows a window before initializing the keyboard
 * on its handle, and destroys the window before shutting the backend down. Focus events pushed to
 * the fake stand for the window going to and returning from the background.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/InputKeyboard.h"
#include "engine/graphics/MSWindow.h"
#include "platform/window/FakeBackend.h"
#include "platform/window/KeyCodes.h"

namespace {

// Records "down N" or "up N" and appends a note whenever IsPressed disagrees, so a callback that
// fires before the key table is updated fails the expected strings.
class RecordingKeyboard : public CInputKeyboard {
public:
    std::vector<std::string> events;

protected:
    void OnKeyDown(int key) override {
        // The table already says down when the event comes.
        events.push_back("down " + std::to_string(key) + (IsPressed(key) ? "" : " (table not updated)"));
    }
    void OnKeyUp(int key) override {
        // On a release the key must already read as not pressed; otherwise the note is added.
        events.push_back("up " + std::to_string(key) + (IsPressed(key) ? " (table not updated)" : ""));
    }
};

class InputKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_fake = &window::UseFakeBackend();
        // The window has to exist and be shown before InitializeKeyboard, which takes its handle.
        ASSERT_TRUE(m_window.Create("keys", BLACK_BRUSH, 0, WS_CAPTION, nullptr, 102));
        m_window.Show(true);
        ASSERT_TRUE(m_keyboard.InitializeKeyboard(m_window.GetWindowHandle()));
    }
    void TearDown() override {
        m_window.Destroy();
        window::Shutdown();
    }

    void Focus(bool gained) {
        window::InputEvent event;
        event.type = gained ? window::EventType::FocusGained : window::EventType::FocusLost;
        event.window = m_window.GetWindowHandle();
        m_fake->Push(event);
    }
    // Returns only what this one Update produced; an empty vector means no key changed since the
    // last frame.
    std::vector<std::string> Frame() {
        m_keyboard.events.clear();
        m_keyboard.Update();
        return m_keyboard.events;
    }

    window::FakeBackend* m_fake = nullptr;
    CMSWindow m_window;
    RecordingKeyboard m_keyboard;
};

using Events = std::vector<std::string>;

TEST_F(InputKeyboardTest, AHeldKeyGoesDownOnceAndUpOnce) {
    m_fake->SetDikKey(DIK_Z, true);
    EXPECT_EQ(Frame(), Events{"down 44"});
    EXPECT_EQ(Frame(), Events{});
    EXPECT_TRUE(m_keyboard.IsPressed(DIK_Z));
    m_fake->SetDikKey(DIK_Z, false);
    EXPECT_EQ(Frame(), Events{"up 44"});
    EXPECT_EQ(Frame(), Events{});
}

// Keys set in the order up, escape, right control are reported sorted by scan code: 1, 157, 200.
TEST_F(InputKeyboardTest, ChangesInOneFrameComeInScanCodeOrder) {
    m_fake->SetDikKey(DIK_UP, true);        // 0xC8
    m_fake->SetDikKey(DIK_ESCAPE, true);    // 0x01
    m_fake->SetDikKey(DIK_RCONTROL, true);  // 0x9D
    EXPECT_EQ(Frame(), (Events{"down 1", "down 157", "down 200"}));
    m_fake->SetDikKey(DIK_UP, false);
    m_fake->SetDikKey(DIK_ESCAPE, false);
    // Right control is still held, so only the two releases appear, again in scan-code order.
    EXPECT_EQ(Frame(), (Events{"up 1", "up 200"}));
}

TEST_F(InputKeyboardTest, NothingWhileInTheBackgroundThenReleasesOnReturn) {
    m_fake->SetDikKey(DIK_W, true);
    m_fake->SetDikKey(DIK_A, true);
    EXPECT_EQ(Frame(), (Events{"down 17", "down 30"}));

    Focus(false);
    m_fake->SetDikKey(DIK_W, false);
    m_fake->SetDikKey(DIK_S, true);
    // While the focus is lost, Update reports nothing even though W was released and S pressed.
    EXPECT_EQ(Frame(), Events{});
    EXPECT_EQ(Frame(), Events{});
    EXPECT_TRUE(m_keyboard.IsPressed(DIK_W));  // the table keeps its last state

    Focus(true);
    m_fake->SetDikKey(DIK_A, false);
    EXPECT_EQ(Frame(), Events{});  // the device is acquired again this frame
    // Once the device is back, the whole backlog comes at once: W (17) and A (30) released, S (31)
    // pressed, in scan-code order.
    EXPECT_EQ(Frame(), (Events{"up 17", "up 30", "down 31"}));
}

TEST_F(InputKeyboardTest, KeysOutsideTheTableAreRefused) {
    // Only keys from 0 to 255 are accepted; -1 and 256 read as not pressed, and out-of-range
    // KeyDown or KeyUp calls reach no callback.
    EXPECT_FALSE(m_keyboard.IsPressed(-1));
    EXPECT_FALSE(m_keyboard.IsPressed(256));
    m_keyboard.KeyDown(300);
    m_keyboard.KeyUp(-5);
    EXPECT_TRUE(m_keyboard.events.empty());
}

TEST_F(InputKeyboardTest, SetUpOnceAndResetClearsTheTable) {
    // A second InitializeKeyboard answers true even with a null handle, because the keyboard is
    // already set up.
    EXPECT_TRUE(m_keyboard.InitializeKeyboard(nullptr));  // already set up
    m_fake->SetDikKey(DIK_Q, true);
    Frame();
    m_keyboard.ResetKeyboard();
    EXPECT_FALSE(m_keyboard.IsPressed(DIK_Q));
    // ResetKeyboard cleared Q from the table while the fake still holds it, so the next frame
    // reports it down again.
    EXPECT_EQ(Frame(), Events{"down 16"});
}

TEST(InputKeyboardSetUpTest, AnUnknownWindowHasNoKeyboard) {
    window::UseFakeBackend();
    RecordingKeyboard keyboard;
    int notAWindow = 0;
    // A pointer that is not a window handle makes initialization fail, and Update afterwards
    // records nothing.
    EXPECT_FALSE(keyboard.InitializeKeyboard(&notAWindow));
    keyboard.Update();  // no device: nothing happens
    EXPECT_TRUE(keyboard.events.empty());
    window::Shutdown();
}

}  // namespace
