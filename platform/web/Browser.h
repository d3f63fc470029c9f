#pragma once
// Web pages the client is asked to show, handed to the desktop's web browser.
// Kept: a page is shown when asked, at the address given, and the caller learns whether that
// worked.
// Not kept: no browser is embedded in a child window over the game; the desktop's browser
// shows the page in a window of its own, which stays when the client closes it. Only http and
// https addresses are handed over; anything else is refused. The browser is started without a
// shell: the address is one argument of the program, never part of a command line.
#include <string>
#include <string_view>
#include <vector>

namespace web {

// An absolute http or https address (scheme without regard to case, then "://" and at least one
// byte) without blanks or control bytes.
bool IsBrowserAddress(std::string_view address);

class IBrowser {
public:
    virtual ~IBrowser() = default;
    // Hands the address to the browser: 0, or the errno of why it could not be started.
    virtual int Open(const std::string& address) = 0;
};

// The desktop's browser through its opener program ("xdg-open", looked for on PATH).
// The program runs in a session of its own with default signals, input from /dev/null and no
// descriptor of this process but the output and error streams. It is not waited for; programs
// that have ended are collected at the next Open and when the object goes.
class DesktopBrowser final : public IBrowser {
public:
    explicit DesktopBrowser(std::string program = "xdg-open") : m_program(std::move(program)) {}
    ~DesktopBrowser() override;
    int Open(const std::string& address) override;
    // Programs started and not collected yet.
    size_t GetRunningCount();

private:
    void CollectEnded();

    std::string m_program;
    std::vector<int> m_running;
};

// Records the addresses instead (tests); Open answers failure when it is not 0.
class RecordingBrowser final : public IBrowser {
public:
    int Open(const std::string& address) override {
        opened.push_back(address);
        return failure;
    }
    std::vector<std::string> opened;
    int failure = 0;
};

// 0 when the page went to the browser; EINVAL for an address that is no http or https address
// (nothing is started); otherwise the browser's answer.
int OpenPage(std::string_view address);
// The browser OpenPage uses; null gives back the desktop's. Not owned.
void SetBrowser(IBrowser* browser);

}  // namespace web
