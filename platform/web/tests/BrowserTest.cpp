/*
 * Tests the address check case by case, OpenPage's refusal and passing on of results through a
 * recording browser, and a DesktopBrowser run against a shell script that reports what it
 * received. The script writes its argument count and arguments, then its descriptor list, and
 * renames the first file last, so the renamed file appearing means both files are complete. Each
 * DesktopBrowser test gets its own temporary folder for the script and its output.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/web/Browser.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::TempFolder;

TEST(BrowserTest, OnlyHttpAndHttpsAddressesAreBrowserAddresses) {
    struct Case {
        const char* address;
        bool accepted;
    };
    const Case cases[] = {
        {"http://example.org/", true},
        {"https://example.org/a?b=c&d=$(e);f", true},
        {"HTTPS://Example.org", true},
        {"http://", false},
        {"https://", false},
        {"ftp://example.org/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.org", false},
        {"-http://example.org", false},
        {" http://example.org", false},
        {"http://example.org/a b", false},
        {"http://example.org/\n", false},
        {"http://example.org/\x7f", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(web::IsBrowserAddress(c.address), c.accepted) << c.address;
}

TEST(BrowserTest, RefusedAddressesNeverReachTheBrowser) {
    web::RecordingBrowser browser;
    web::SetBrowser(&browser);
    EXPECT_EQ(web::OpenPage("file:///etc/passwd"), EINVAL);
    EXPECT_EQ(web::OpenPage("http://example.org/"), 0);
    browser.failure = ENOENT;
    EXPECT_EQ(web::OpenPage("https://example.org/"), ENOENT);
    // Reset before checking, so later tests no longer reach this local recording browser once it
    // goes out of scope; the refused file address recorded nothing.
    web::SetBrowser(nullptr);
    EXPECT_EQ(browser.opened, (std::vector<std::string>{"http://example.org/", "https://example.org/"}));
}

// An opener program that writes its arguments and its open descriptors, then ends.
class DesktopBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Write("opener",
                                 "#!/bin/sh\n"
                                 "printf '%s|' \"$#\" \"$@\" > \"$0.args\"\n"
                                 "ls /proc/$$/fd > \"$0.fds\"\n"
                                 "mv \"$0.args\" \"$0.done\"\n",
                                 0755));
    }

    // Waits until the opener has written everything.
    bool WaitForOpener() {
        // Polls at most 500 times with 10 ms sleeps, about five seconds in all.
        for (int i = 0; i < 500 && !folder.Exists("opener.done"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return folder.Exists("opener.done");
    }

    TempFolder folder;
};

TEST_F(DesktopBrowserTest, TheAddressIsOneArgumentAndNoShellReadsIt) {
    // Not close-on-exec, and above any the shell opens for itself.
    const int opened = open("/dev/null", O_RDONLY);
    ASSERT_GE(opened, 0);
    // F_DUPFD gives the lowest free descriptor of 200 or more without close-on-exec, so only the
    // spawn's closing of descriptors above standard error keeps it out of the child.
    const int inherited = fcntl(opened, F_DUPFD, 200);
    close(opened);
    ASSERT_GE(inherited, 200);
    web::DesktopBrowser browser(folder / "opener");
    const std::string address = "http://example.org/$(touch pwned);touch pwned2`touch pwned3`";
    EXPECT_EQ(browser.Open(address), 0);
    ASSERT_TRUE(WaitForOpener());
    close(inherited);
    // A count of 1 shows that the whole address, with its $(...), semicolon and backquotes,
    // arrived as one verbatim argument.
    EXPECT_EQ(folder.Read("opener.done"), "1|" + address + "|");
    EXPECT_FALSE(folder.Exists("pwned") || folder.Exists("pwned2") || folder.Exists("pwned3"));
    // Input, output, error and the listing's own descriptor: nothing of this process.
    const std::string descriptors = folder.Read("opener.fds");
    EXPECT_EQ(descriptors.find(std::to_string(inherited) + "\n"), std::string::npos) << descriptors;

    // The ended program is collected.
    for (int i = 0; i < 500 && browser.GetRunningCount() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // GetRunningCount reaps on each call, so the loop ends once the exited script has been
    // collected.
    EXPECT_EQ(browser.GetRunningCount(), 0u);
}

TEST_F(DesktopBrowserTest, AMissingOpenerIsReported) {
    web::DesktopBrowser browser(folder / "no-such-opener");
    // The spawn itself fails, so no process id is recorded and the running count stays 0.
    EXPECT_EQ(browser.Open("http://example.org/"), ENOENT);
    EXPECT_EQ(browser.GetRunningCount(), 0u);
}

}  // namespace
