/*
 * Starts Xvfb on a display it picks itself, opens one Xlib connection to it, and runs the xdotool
 * program once per input action with DISPLAY set to that display. Start must succeed before the
 * other members are used: it fills the display name, the xdotool path, the xdotool error file and
 * the connection that FindWindow, Grab and RequestClose read. Window lookups, pictures and close
 * requests go straight through Xlib, under a process-wide error handler that lets a failed request
 * return instead of ending the process. The destructor closes the connection before stopping Xvfb.
 */
#include "sample/tests/XServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/ProgramRun.h"

namespace sampletest {
namespace {

// Time Xvfb has to start and report its display; each xdotool run gets kXdotoolSeconds instead.
constexpr int kStartMilliseconds = 30000;
constexpr int kXdotoolSeconds = 30;

::Display* AsDisplay(void* connection) { return static_cast<::Display*>(connection); }

// A window that goes away while it is read is an answer, not the end of the test: Xlib's own
// handler would end the process.
int IgnoreError(::Display*, XErrorEvent*) { return 0; }

// The value of the colour channel a mask selects, scaled to 8 bits.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
    // A zero mask would leave the shift loop below with no set bit to stop at.
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // Scales the channel's full range to 255: for mask 0xF800, shift is 11 and top is 31, so a
    // channel value of 16 gives 16*255/31 = 131.
    const unsigned long top = mask >> shift;
    return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    // With PATH unset only /usr/bin and /bin are searched.
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH entry stands for the current folder.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

XServer::XServer() = default;

XServer::~XServer() {
    if (m_connection) XCloseDisplay(AsDisplay(m_connection));
    m_xvfb.Stop(SIGTERM);
}

bool XServer::Start(int width, int height, const std::string& logPath, std::string* why) {
    const std::string xvfb = FindProgram("Xvfb");
    m_xdotool = FindProgram("xdotool");
    if (xvfb.empty() || m_xdotool.empty()) {
        *why = "Xvfb or xdotool is not installed (tools/setup installs them)";
        return false;
    }
    // xdotool's error output is kept beside the Xvfb log.
    m_errorsPath = logPath + ".xdotool";
    // The server names a free display itself and writes its number on the descriptor given.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // An empty first line also counts as a failed start, since the display name is built from it;
    // -nolisten tcp keeps the server to local connections.
    if (!m_xvfb.Start(xvfb, {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"}, logPath,
                      kStartMilliseconds) ||
        m_xvfb.FirstLine().empty()) {
        *why = "Xvfb did not start (its log is " + logPath + ")";
        return false;
    }
    m_display = ":" + m_xvfb.FirstLine();
    // Installed before connecting so it covers every request made through the connection.
    XSetErrorHandler(IgnoreError);
    m_connection = XOpenDisplay(m_display.c_str());
    if (!m_connection) {
        *why = "Xvfb started on " + m_display + " but takes no connection";
        return false;
    }
    return true;
}

unsigned long XServer::FindWindow(const std::string& instanceName) const {
    ::Display* display = AsDisplay(m_connection);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only the root's direct children, the top-level windows, are looked at; the first one that
    // matches is returned.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        XClassHint hint{};
        // Windows that are not mapped and viewable are skipped even when their name matches.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        if (!XGetClassHint(display, children[i], &hint)) continue;
        if (hint.res_name && instanceName == hint.res_name) found = children[i];
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    if (children) XFree(children);
    return found;
}

bool XServer::Grab(unsigned long window, SPicture* picture) const {
    ::Display* display = AsDisplay(m_connection);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return false;
    picture->width = attributes.width;
    picture->height = attributes.height;
    picture->pixels.resize(static_cast<size_t>(picture->width) * picture->height);
    for (int y = 0; y < picture->height; ++y) {
        for (int x = 0; x < picture->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Whatever the server's depth and masks, each pixel becomes a 0xRRGGBB word through
            // Channel.
            picture->pixels[static_cast<size_t>(y) * picture->width + x] = Channel(pixel, image->red_mask) << 16 |
                                                                           Channel(pixel, image->green_mask) << 8 |
                                                                           Channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return true;
}

bool XServer::RequestClose(unsigned long window) const {
    ::Display* display = AsDisplay(m_connection);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the message goes to the client that created the window, as a window
    // manager's would.
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    // Flushes the request so the message has reached the server before this returns.
    XSync(display, False);
    return sent;
}

bool XServer::Xdotool(const std::vector<std::string>& arguments) const {
    // Each call starts a new xdotool process; success is an exit code of 0 within the time limit.
    return testsupport::RunProgramFile(m_xdotool, arguments, m_errorsPath, {"DISPLAY=" + m_display}, kXdotoolSeconds) ==
           0;
}

bool XServer::MovePointer(unsigned long window, int x, int y) const {
    return Xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y)});
}

bool XServer::Click(int button) const {
    const std::string name = std::to_string(button);
    // The button is held 80 ms between press and release.
    return Xdotool({"mousedown", name, "sleep", "0.08", "mouseup", name});
}

bool XServer::Tap(const std::string& key) const { return Xdotool({"key", key}); }
bool XServer::KeyDown(const std::string& key) const { return Xdotool({"keydown", key}); }
bool XServer::KeyUp(const std::string& key) const { return Xdotool({"keyup", key}); }

// xdotool waits 100 ms between keys.
bool XServer::Type(const std::string& text) const { return Xdotool({"type", "--delay", "100", text}); }

}  // namespace sampletest
