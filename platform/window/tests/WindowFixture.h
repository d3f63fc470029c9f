/*
 * Switches the window layer to its fake backend, registers a class whose procedure logs every
 * call, and gives each test one hidden window of that class. Tests feed the fake through m_fake
 * and Push, then read the queue with Drain or the procedure's calls with Dispatched, and compare
 * the results as Seen triples. TearDown shuts the layer down, which forgets windows but keeps
 * classes, so the class is registered once per process.
 */
#pragma once
// A fake window system with one window of a recording class, for the window layer's tests.
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/FakeBackend.h"
#include "platform/window/Window.h"

namespace windowtest {

// Holds a message id and both parameters; the defaulted == lets whole vectors of them be compared
// in EXPECT_EQ.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Seen&) const = default;
};

// Prints all three fields in hex so a failed comparison shows the message id and packed parameters
// readably, then switches the stream back to decimal.
inline std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << "{0x" << std::hex << seen.message << ", 0x" << seen.wParam << ", 0x" << seen.lParam << std::dec
               << "}";
}

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // UseFakeBackend returns the fake by reference; its address is kept so tests can push
        // events and inspect native windows.
        m_fake = &window::UseFakeBackend();
        // Set in every SetUp because some tests switch to another code page.
        window::SetInputCodePage(1252);
        static const bool registered = window::RegisterClass("window-layer-test", &Record);
        ASSERT_TRUE(registered);
        // The log lives in static storage, so it has to be emptied for each test.
        Dispatched().clear();
        m_window = window::CreateWindow("window-layer-test", "test", WS_CAPTION);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override { window::Shutdown(); }

    // Takes every waiting message, in order.
    std::vector<Seen> Drain() {
        std::vector<Seen> seen;
        window::MSG message;
        while (window::PeekMessage(&message, true)) seen.push_back({message.message, message.wParam, message.lParam});
        return seen;
    }

    // For size events, x and y carry the new width and height.
    void Push(window::EventType type, int x = 0, int y = 0) {
        window::InputEvent event;
        event.type = type;
        event.window = m_window;
        event.x = x;
        event.y = y;
        m_fake->Push(event);
    }

    // A function-local static, because Record is a static procedure with no fixture instance to
    // reach.
    static std::vector<Seen>& Dispatched() {
        static std::vector<Seen> dispatched;
        return dispatched;
    }
    static LRESULT Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        Dispatched().push_back({message, wParam, lParam});
        return window::DefWindowProc(window, message, wParam, lParam);
    }

    window::FakeBackend* m_fake = nullptr;
    HWND m_window = nullptr;
};

// Each value is cast to WORD first, so a negative coordinate keeps its low 16 bits: -5 becomes
// 0xFFFB, which GET_Y_LPARAM reads back as -5.
constexpr LPARAM SizeParam(int width, int height) {
    return MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height));
}

}  // namespace windowtest
