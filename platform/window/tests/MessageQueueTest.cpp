/*
 * Checks that the window layer turns events pushed into the fake backend into queued Win32-style
 * messages. Each test pushes InputEvents through the fixture's FakeBackend, reads them back with
 * PeekMessage, GetMessage or the fixture's Drain, and compares message, wParam and lParam triples.
 * Window state carries from one event to the next, so several tests feed events in a fixed order:
 * the last reported size, minimised or maximised state, activation and an open composition.
 * Dispatch and destruction are checked through the fixture's recording class procedure.
 */
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "platform/window/KeyCodes.h"
#include "platform/window/tests/WindowFixture.h"

namespace {

using window::EventType;
using windowtest::Seen;
using windowtest::SizeParam;

// Adds builders for key, text and mouse-button events aimed at the fixture's window; every field
// not set here keeps InputEvent's default.
class MessageQueueTest : public windowtest::WindowFixture {
protected:
    // Key events carry an SDL scancode; the tests below expect the layer to derive both the
    // virtual key and the keystroke lParam from it and the modifiers.
    void Key(EventType type, int scancode, uint16_t modifiers = 0, bool repeat = false) {
        window::InputEvent event;
        event.type = type;
        event.window = m_window;
        event.scancode = scancode;
        event.modifiers = modifiers;
        event.repeat = repeat;
        m_fake->Push(event);
    }
    // start and length give an editing event's cursor and selected span; plain text input leaves
    // them at 0.
    void Text(EventType type, const std::string& text, int start = 0, int length = 0, uint16_t modifiers = 0) {
        window::InputEvent event;
        event.type = type;
        event.window = m_window;
        event.text = text;
        event.start = start;
        event.length = length;
        event.modifiers = modifiers;
        m_fake->Push(event);
    }
    // x and y are client coordinates and may be negative or beyond 16 bits; MouseButtonsAndWheel
    // checks how they are packed.
    void Button(EventType type, window::MouseButton button, int x, int y, uint16_t modifiers = 0) {
        window::InputEvent event;
        event.type = type;
        event.window = m_window;
        event.button = button;
        event.x = x;
        event.y = y;
        event.modifiers = modifiers;
        m_fake->Push(event);
    }
};

TEST_F(MessageQueueTest, FirstShowReportsRestoredSizeAndActivation) {
    window::SetClientSize(m_window, 800, 600);
    window::ShowWindow(m_window, true);
    // The first show reports the client size set while hidden, 800x600 packed by SizeParam, and
    // then activation with wParam 1.
    EXPECT_EQ(Drain(), (std::vector<Seen>{{WM_SIZE, SIZE_RESTORED, SizeParam(800, 600)}, {WM_ACTIVATEAPP, 1, 0}}));
    EXPECT_TRUE(window::IsForeground(m_window));

    // Hiding deactivates; showing again activates without another size report.
    window::ShowWindow(m_window, false);
    // Showing again gives only activation, because 800x600 was already reported.
    window::ShowWindow(m_window, true);
    EXPECT_EQ(Drain(), (std::vector<Seen>{{WM_ACTIVATEAPP, 0, 0}, {WM_ACTIVATEAPP, 1, 0}}));
}

TEST_F(MessageQueueTest, SizeAndActivationEventsBecomeMessages) {
    window::ShowWindow(m_window, true);
    // Every case starts from a shown 640x480 window with the setup messages drained, so the first
    // case's 1024x768 counts as a new size.
    window::SetClientSize(m_window, 640, 480);
    Drain();

    struct Case {
        const char* name;
        std::vector<EventType> events;
        std::vector<Seen> expected;
    };
    // The cases run in order against one window and share its state, so each expectation depends
    // on the cases above it; removing or reordering one changes what the next one sees. Every
    // event is pushed with 1024x768 as its x and y.
    const std::vector<Case> cases = {
        {"user resize ends the size move",
         {EventType::Resized},
         {{WM_SIZE, SIZE_RESTORED, SizeParam(1024, 768)}, {WM_EXITSIZEMOVE, 0, 0}}},
        {"a size already reported is not repeated", {EventType::SizeChanged}, {}},
        {"minimise", {EventType::Minimized}, {{WM_SIZE, SIZE_MINIMIZED, 0}}},
        {"no size while minimised", {EventType::SizeChanged}, {}},
        {"restore", {EventType::Restored}, {{WM_SIZE, SIZE_RESTORED, SizeParam(640, 480)}}},
        {"maximise", {EventType::Maximized}, {{WM_SIZE, SIZE_MAXIMIZED, SizeParam(640, 480)}}},
        {"a resize while maximised stays maximised",
         {EventType::SizeChanged},
         {{WM_SIZE, SIZE_MAXIMIZED, SizeParam(1024, 768)}}},
        {"focus lost", {EventType::FocusLost}, {{WM_ACTIVATEAPP, 0, 0}}},
        {"focus lost twice says it once", {EventType::FocusLost}, {}},
        {"focus gained", {EventType::FocusGained, EventType::FocusGained}, {{WM_ACTIVATEAPP, 1, 0}}},
        {"hidden by the desktop", {EventType::Hidden}, {{WM_ACTIVATEAPP, 0, 0}}},
    };
    for (const Case& c : cases) {
        // All events of a case go in before the drain, so the "focus gained" case pushes
        // FocusGained twice and expects one message, because activation is reported only when it
        // changes.
        for (EventType type : c.events) Push(type, 1024, 768);
        // Restore and maximise report 640x480 although their events carry 1024x768, so those two
        // cases do not take their size from the event.
        EXPECT_EQ(Drain(), c.expected) << c.name;
    }
}

TEST_F(MessageQueueTest, CloseButtonAndQuitRequestBecomeTheCloseMessage) {
    // The second window shows which of the two windows receives the desktop's quit request.
    HWND second = window::CreateWindow("window-layer-test", "second", 0);
    Push(EventType::Close);
    window::InputEvent quit;
    quit.type = EventType::Quit;
    // The quit event names no window; its window field keeps the default.
    m_fake->Push(quit);

    window::MSG message;
    ASSERT_EQ(window::GetMessage(&message), 1);
    EXPECT_EQ(message.message, WM_CLOSE);
    EXPECT_EQ(message.hwnd, m_window);
    // The desktop's quit request goes to the first window made.
    ASSERT_EQ(window::GetMessage(&message), 1);
    EXPECT_EQ(message.message, WM_CLOSE);
    EXPECT_EQ(message.hwnd, m_window);
    // Peeking without removal finds nothing, so the two events made exactly two messages.
    EXPECT_FALSE(window::PeekMessage(&message, false));
    window::DestroyWindow(second);
}

TEST_F(MessageQueueTest, QuitComesAfterEverythingReportedBeforeIt) {
    Key(EventType::KeyDown, SDL_SCANCODE_A);
    // The posted quit sits between two key events: it arrives after the key down pushed before it
    // and before the key up pushed after it.
    window::PostQuitMessage(3);
    Key(EventType::KeyUp, SDL_SCANCODE_A);

    window::MSG message;
    // Peeking without removal leaves WM_KEYDOWN at the head, so the next GetMessage returns that
    // same message.
    ASSERT_TRUE(window::PeekMessage(&message, false));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    EXPECT_EQ(window::GetMessage(&message), 1);
    // GetMessage returns 0 for WM_QUIT; wParam holds the code given to PostQuitMessage, and the
    // message has no window.
    EXPECT_EQ(window::GetMessage(&message), 0);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_EQ(message.hwnd, nullptr);
    // Delivery goes on after the quit: the key up pushed after it still arrives, with a return of
    // 1.
    EXPECT_EQ(window::GetMessage(&message), 1);
    EXPECT_EQ(message.message, WM_KEYUP);
    // The fake can deliver nothing more.
    EXPECT_EQ(window::GetMessage(&message), -1);
}

TEST_F(MessageQueueTest, KeysCarryVirtualKeysAndScanCodeLayout) {
    struct Case {
        const char* name;
        EventType type;
        int scancode;
        uint16_t modifiers;
        bool repeat;
        Seen expected;
    };
    using namespace window::mod;
    // Each expected lParam follows the Win32 keystroke layout: a repeat count of 1 in the low
    // word, the scan code in bits 16 to 23, bit 24 for extended keys, bit 29 while Alt is down,
    // bit 30 for a repeat or a release and bit 31 for a release. For example, the repeat case adds
    // 0x40000000 to the letter's 0x001E0001, and the release adds 0xC0000000.
    const std::vector<Case> cases = {
        {"letter", EventType::KeyDown, SDL_SCANCODE_A, 0, false, {WM_KEYDOWN, 'A', 0x001E0001}},
        {"repeat", EventType::KeyDown, SDL_SCANCODE_A, 0, true, {WM_KEYDOWN, 'A', 0x401E0001}},
        {"release", EventType::KeyUp, SDL_SCANCODE_A, 0, false, {WM_KEYUP, 'A', 0xC01E0001}},
        {"extended arrow", EventType::KeyDown, SDL_SCANCODE_UP, 0, false, {WM_KEYDOWN, VK_UP, 0x01480001}},
        {"keypad without num lock", EventType::KeyDown, SDL_SCANCODE_KP_8, 0, false, {WM_KEYDOWN, VK_UP, 0x00480001}},
        {"keypad with num lock",
         EventType::KeyDown,
         SDL_SCANCODE_KP_8,
         kNumLock,
         false,
         {WM_KEYDOWN, VK_NUMPAD0 + 8, 0x00480001}},
        {"alt alone", EventType::KeyDown, SDL_SCANCODE_LALT, kLeftAlt, false, {WM_SYSKEYDOWN, VK_MENU, 0x20380001}},
        {"alt released", EventType::KeyUp, SDL_SCANCODE_LALT, 0, false, {WM_SYSKEYUP, VK_MENU, 0xC0380001}},
        {"alt with a key",
         EventType::KeyDown,
         SDL_SCANCODE_F4,
         kLeftAlt,
         false,
         {WM_SYSKEYDOWN, VK_F1 + 3, 0x203E0001}},
        {"F10", EventType::KeyDown, SDL_SCANCODE_F10, 0, false, {WM_SYSKEYDOWN, VK_F1 + 9, 0x00440001}},
        {"control and alt",
         EventType::KeyDown,
         SDL_SCANCODE_Q,
         kControl | kRightAlt,
         false,
         {WM_KEYDOWN, 'Q', 0x20100001}},
        {"right control",
         EventType::KeyDown,
         SDL_SCANCODE_RCTRL,
         kControl,
         false,
         {WM_KEYDOWN, VK_CONTROL, 0x011D0001}},
    };
    // Keypad 8 shares the up arrow's scan code but lacks bit 24, and it maps to VK_UP unless num
    // lock is in the modifiers. Left Alt and F10 make system messages. Control with right Alt
    // makes a plain WM_KEYDOWN although bit 29 stays set. Right control counts as an extended key.
    for (const Case& c : cases) {
        Key(c.type, c.scancode, c.modifiers, c.repeat);
        // Each case is drained on its own, so every key event must give exactly one message.
        EXPECT_EQ(Drain(), std::vector<Seen>{c.expected}) << c.name;
    }
    // A key with no virtual key sends nothing.
    Key(EventType::KeyDown, SDL_SCANCODE_INTERNATIONAL1);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(MessageQueueTest, TranslateMessageMakesControlCharactersOfKeys) {
    struct Case {
        int scancode;
        uint16_t modifiers;
        WPARAM character;  // 0: no WM_CHAR
    };
    using namespace window::mod;
    // The expected characters are ASCII control codes: backspace 8, tab 9, both enter keys 13 and
    // escape 27. Control with V gives 22, V's place in the alphabet. A plain letter, Alt with F4
    // and an arrow give no WM_CHAR from translation.
    const std::vector<Case> cases = {
        {SDL_SCANCODE_BACKSPACE, 0, 8}, {SDL_SCANCODE_TAB, 0, 9},       {SDL_SCANCODE_RETURN, 0, 13},
        {SDL_SCANCODE_KP_ENTER, 0, 13}, {SDL_SCANCODE_ESCAPE, 0, 27},   {SDL_SCANCODE_V, kControl, 22},
        {SDL_SCANCODE_A, 0, 0},         {SDL_SCANCODE_F4, kLeftAlt, 0}, {SDL_SCANCODE_LEFT, 0, 0},
    };
    for (const Case& c : cases) {
        Key(EventType::KeyDown, c.scancode, c.modifiers);
        window::MSG key;
        // The key message is removed first, so the Drain below sees only what TranslateMessage
        // posted.
        ASSERT_TRUE(window::PeekMessage(&key, true));
        // TranslateMessage returns whether it queued a character.
        EXPECT_EQ(window::TranslateMessage(key), c.character != 0) << c.scancode;
        std::vector<Seen> expected;
        // The WM_CHAR reuses the key message's lParam unchanged.
        if (c.character) expected.push_back({WM_CHAR, c.character, key.lParam});
        EXPECT_EQ(Drain(), expected) << c.scancode;
    }
}

TEST_F(MessageQueueTest, TextArrivesAsCharactersOfTheCodePage) {
    // Each character becomes one WM_CHAR with a repeat count of 1 in lParam. The two-byte UTF-8
    // sequence becomes the single byte 0xE9 of code page 1252, which the fixture selects.
    Text(EventType::TextInput, "a\xC3\xA9");  // a, e acute
    EXPECT_EQ(Drain(), (std::vector<Seen>{{WM_CHAR, 'a', 1}, {WM_CHAR, 0xE9, 1}}));

    // Left Alt makes system keys, not characters; AltGr (right Alt) still types.
    Text(EventType::TextInput, "q", 0, 0, window::mod::kLeftAlt);
    Text(EventType::TextInput, "@", 0, 0, window::mod::kRightAlt);
    EXPECT_EQ(Drain(), (std::vector<Seen>{{WM_CHAR, '@', 1}}));
}

TEST_F(MessageQueueTest, DoubleByteTextArrivesAsACompositionResult) {
    // This replaces the fixture's 1252 for this test only; the fixture's next SetUp sets 1252
    // again.
    window::SetInputCodePage(949);
    Text(EventType::TextInput,
         "a\xEA\xB0\x80\xEB\x82\x98"
         "b");  // a, two syllables, b
    // The ASCII on either side still arrives as WM_CHAR, while the double-byte run between them
    // becomes a single start, result and end sequence.
    const std::vector<Seen> expected = {
        {WM_CHAR, 'a', 1},
        {WM_IME_STARTCOMPOSITION, 0, 0},
        {WM_IME_COMPOSITION, 0, GCS_RESULTSTR},
        {WM_IME_ENDCOMPOSITION, 0, 0},
        {WM_CHAR, 'b', 1},
    };
    std::vector<Seen> seen;
    window::MSG message;
    while (window::PeekMessage(&message, true)) {
        seen.push_back({message.message, message.wParam, message.lParam});
        if (message.message == WM_IME_COMPOSITION) {
            // The result text is read while its composition message is current, and it comes back
            // in UTF-8.
            EXPECT_EQ(window::GetImeText().result, "\xEA\xB0\x80\xEB\x82\x98");
        }
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(MessageQueueTest, CompositionStartsUpdatesAndCommits) {
    // Every update of a composition in progress carries these three flags; the commit carries
    // GCS_RESULTSTR alone.
    const LPARAM parts = GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS;
    // The first editing event opens the composition, and its start of 1 becomes the cursor.
    Text(EventType::TextEditing, "\xE3\x85\x8E", 1, 0);  // the first jamo
    // A start of 0 and a length of 1 become the target clause, targetStart 0 and targetLength 1.
    Text(EventType::TextEditing, "\xED\x95\x98", 0, 1);  // a syllable, selected
    // The commit sends the result and then closes the composition.
    Text(EventType::TextInput, "\xED\x95\x9C");          // committed

    std::vector<Seen> seen;
    std::vector<window::ImeText> texts;
    window::MSG message;
    while (window::PeekMessage(&message, true)) {
        seen.push_back({message.message, message.wParam, message.lParam});
        if (message.message == WM_IME_COMPOSITION) texts.push_back(window::GetImeText());
    }
    EXPECT_EQ(seen, (std::vector<Seen>{{WM_IME_STARTCOMPOSITION, 0, 0},
                                       {WM_IME_COMPOSITION, 0, parts},
                                       {WM_IME_COMPOSITION, 0, parts},
                                       {WM_IME_COMPOSITION, 0, GCS_RESULTSTR},
                                       {WM_IME_ENDCOMPOSITION, 0, 0}}));
    // Each message keeps its own text, however many were queued behind it.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].composition, "\xE3\x85\x8E");
    EXPECT_EQ(texts[0].cursor, 1);
    EXPECT_EQ(texts[1].composition, "\xED\x95\x98");
    EXPECT_EQ(texts[1].targetStart, 0);
    EXPECT_EQ(texts[1].targetLength, 1);
    // At the commit the composition is empty and only the result is set.
    EXPECT_EQ(texts[2].composition, "");
    EXPECT_EQ(texts[2].result, "\xED\x95\x9C");

    // A composition emptied without a commit is cancelled.
    Text(EventType::TextEditing, "x");
    // The two empty edits together add one update and a single end, with no result, so the three
    // events make four messages.
    Text(EventType::TextEditing, "");
    Text(EventType::TextEditing, "");
    EXPECT_EQ(Drain(), (std::vector<Seen>{{WM_IME_STARTCOMPOSITION, 0, 0},
                                          {WM_IME_COMPOSITION, 0, parts},
                                          {WM_IME_COMPOSITION, 0, parts},
                                          {WM_IME_ENDCOMPOSITION, 0, 0}}));
    // After the cancel the IME text holds no composition.
    EXPECT_EQ(window::GetImeText().composition, "");
}

TEST_F(MessageQueueTest, MouseButtonsAndWheel) {
    using window::MouseButton;
    Button(EventType::ButtonDown, MouseButton::Left, 10, -5);
    // 40000 does not fit the signed 16-bit half of lParam. wParam gains MK_LBUTTON because the
    // left button is still down, and MK_SHIFT comes from the event's modifiers.
    Button(EventType::ButtonDown, MouseButton::Right, 40000, 7, window::mod::kShift);
    Button(EventType::ButtonUp, MouseButton::Left, 11, 6);
    Button(EventType::ButtonUp, MouseButton::Right, 12, 6);
    Button(EventType::ButtonDown, MouseButton::Middle, 1, 2);
    Button(EventType::ButtonUp, MouseButton::Middle, 1, 2);
    // A button other than left, right or middle makes no message, so the eight events give the
    // seven messages checked below.
    Button(EventType::ButtonDown, MouseButton::Other, 1, 2);
    window::InputEvent wheel;
    wheel.type = EventType::Wheel;
    wheel.window = m_window;
    // One notch is WHEEL_DELTA; its negative is read back as -120 from wParam's high word.
    wheel.wheel = -WHEEL_DELTA;
    wheel.x = 300;
    wheel.y = 200;
    m_fake->Push(wheel);

    const std::vector<Seen> seen = Drain();
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen[0], (Seen{WM_LBUTTONDOWN, MK_LBUTTON, SizeParam(10, -5)}));
    // SizeParam stores -5 as the WORD 0xFFFB, and GET_Y_LPARAM sign-extends it back to -5.
    EXPECT_EQ(GET_Y_LPARAM(seen[0].lParam), -5);
    // Coordinates beyond 16 bits are held at the edge.
    EXPECT_EQ(seen[1], (Seen{WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON | MK_SHIFT, SizeParam(32767, 7)}));
    // A button-up's wParam lists the buttons still down after the release: releasing left leaves
    // MK_RBUTTON, and releasing right leaves 0.
    EXPECT_EQ(seen[2], (Seen{WM_LBUTTONUP, MK_RBUTTON, SizeParam(11, 6)}));
    EXPECT_EQ(seen[3], (Seen{WM_RBUTTONUP, 0, SizeParam(12, 6)}));
    EXPECT_EQ(seen[4], (Seen{WM_MBUTTONDOWN, MK_MBUTTON, SizeParam(1, 2)}));
    EXPECT_EQ(seen[5], (Seen{WM_MBUTTONUP, 0, SizeParam(1, 2)}));
    EXPECT_EQ(seen[6].message, WM_MOUSEWHEEL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(seen[6].wParam), -120);
    EXPECT_EQ(GET_X_LPARAM(seen[6].lParam), 300);
}

TEST_F(MessageQueueTest, RemovingInputDropsKeysTextButtonsAndWheelOnly) {
    using window::MouseButton;
    Push(EventType::FocusGained);
    Key(EventType::KeyDown, SDL_SCANCODE_A);
    Text(EventType::TextInput, "a");
    Button(EventType::ButtonDown, MouseButton::Left, 1, 2);
    Push(EventType::Close);
    // Input pushed both before and after the close is removed, while the activation and the close
    // keep their order.
    Button(EventType::ButtonUp, MouseButton::Middle, 1, 2);
    window::InputEvent wheel;
    wheel.type = EventType::Wheel;
    wheel.window = m_window;
    wheel.wheel = WHEEL_DELTA;
    m_fake->Push(wheel);
    Key(EventType::KeyUp, SDL_SCANCODE_A);

    // Nothing was peeked before this call, so removal also covers events the queue has not yet
    // taken from the fake.
    window::RemoveInputMessages(m_window);
    EXPECT_EQ(Drain(), (std::vector<Seen>{{WM_ACTIVATEAPP, 1, 0}, {WM_CLOSE, 0, 0}}));
}

TEST_F(MessageQueueTest, DispatchReachesTheClassProcedure) {
    Push(EventType::FocusGained);
    window::MSG message;
    ASSERT_TRUE(window::PeekMessage(&message, true));
    // DispatchMessage hands the message unchanged to the class procedure, Record.
    window::DispatchMessage(message);
    EXPECT_EQ(Dispatched(), (std::vector<Seen>{{WM_ACTIVATEAPP, 1, 0}}));
}

TEST_F(MessageQueueTest, DestroyingSendsDestroyAndDropsQueuedMessages) {
    Push(EventType::FocusGained);
    // A peek with no MSG and no removal brings the activation into the queue, so destruction has
    // to drop a message already queued rather than an event still in the fake.
    window::PeekMessage(nullptr, false);
    window::DestroyWindow(m_window);
    // Destruction calls the procedure directly with WM_DESTROY, and the queued activation never
    // reaches it.
    EXPECT_EQ(Dispatched(), (std::vector<Seen>{{WM_DESTROY, 0, 0}}));
    EXPECT_FALSE(window::IsWindow(m_window));
    // The fake's native window is released as well.
    EXPECT_EQ(m_fake->WindowCount(), 0u);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(MessageQueueTest, UnhandledCloseDestroysTheWindow) {
    Push(EventType::Close);
    window::MSG message;
    ASSERT_EQ(window::GetMessage(&message), 1);
    // Record passes WM_CLOSE on to DefWindowProc, which destroys the window, so WM_DESTROY is
    // recorded right after it.
    window::DispatchMessage(message);
    EXPECT_EQ(Dispatched(), (std::vector<Seen>{{WM_CLOSE, 0, 0}, {WM_DESTROY, 0, 0}}));
    EXPECT_FALSE(window::IsWindow(m_window));
}

}  // namespace
