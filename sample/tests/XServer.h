#pragma once
// A real X server for the sample's desktop test: Xvfb on a display number it picks itself, the
// input a person gives sent through it with xdotool (the XTEST extension, so the client hears
// what a keyboard and a mouse would send), and what the server shows read back through X.
// Nothing here goes through the client: pictures are the server's, the close request is the
// one a window manager sends.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/BackgroundProgram.h"

namespace sampletest {

// The full path of a program found on PATH, or "" when there is none.
std::string FindProgram(const std::string& name);

// A picture of a window as the X server holds it: 0xRRGGBB words, top row first.
struct SPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb with one screen of this size and connects to it; false with the reason when
    // Xvfb or xdotool is missing or the server does not start.
    bool Start(int width, int height, const std::string& logPath, std::string* why);
    // ":N", for DISPLAY.
    const std::string& Display() const { return m_display; }

    // The shown top-level window of this WM_CLASS instance name, or 0.
    unsigned long FindWindow(const std::string& instanceName) const;
    // The window's picture; false when X cannot read it.
    bool Grab(unsigned long window, SPicture* picture) const;
    // The WM_DELETE_WINDOW message a window manager sends when its close button is clicked.
    bool RequestClose(unsigned long window) const;

    // xdotool with these arguments; false when it fails.
    bool Xdotool(const std::vector<std::string>& arguments) const;
    // The pointer to a point of the window.
    bool MovePointer(unsigned long window, int x, int y) const;
    // A press and release of a mouse button (1 left) where the pointer is, held a moment.
    bool Click(int button = 1) const;
    // A key pressed and released at once, as xdotool types it (names as xdotool's: "Return",
    // "KP_Enter", "Escape").
    bool Tap(const std::string& key) const;
    bool KeyDown(const std::string& key) const;
    bool KeyUp(const std::string& key) const;
    // Text typed key by key, each held a little, as a person types.
    bool Type(const std::string& text) const;

private:
    testsupport::BackgroundProgram m_xvfb;
    std::string m_display;
    std::string m_xdotool;
    std::string m_errorsPath;
    void* m_connection = nullptr;  // the Xlib display
};

}  // namespace sampletest
