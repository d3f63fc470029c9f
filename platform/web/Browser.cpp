/*
 * Checks that an address is an absolute http or https address and hands it to a browser, by
 * default one that spawns an opener program for each address. OpenPage validates first, then goes
 * to the browser set by SetBrowser or, when none is set, to a function-local DesktopBrowser that
 * lives until exit. DesktopBrowser keeps the ids of the programs it started and reaps the ended
 * ones with non-blocking waits before each Open, in GetRunningCount and in its destructor.
 */
#include "platform/web/Browser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace web {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

IBrowser* g_browser = nullptr;

// The static is built on the first call even while a browser is set, and its destructor reaps
// ended programs at exit.
IBrowser& CurrentBrowser() {
    static DesktopBrowser desktop;
    return g_browser ? *g_browser : desktop;
}

}  // namespace

bool IsBrowserAddress(std::string_view address) {
    size_t schemeLength = 0;
    if (StartsWithNoCase(address, "http://"))
        schemeLength = 7;
    else if (StartsWithNoCase(address, "https://"))
        schemeLength = 8;
    if (schemeLength == 0 || address.size() == schemeLength) return false;
    return std::none_of(address.begin(), address.end(), [](char c) {
        // Bytes are compared unsigned, so UTF-8 bytes above 0x7F pass while space, control bytes
        // and DEL refuse the address.
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
}

DesktopBrowser::~DesktopBrowser() { CollectEnded(); }

void DesktopBrowser::CollectEnded() {
    std::erase_if(m_running, [](int process) {
        int status = 0;
        const pid_t done = waitpid(process, &status, WNOHANG);
        // ECHILD means the id is no child to wait for any more, so it is dropped as well; a child
        // still running makes waitpid return 0 and stays listed.
        return done == process || (done < 0 && errno == ECHILD);
    });
}

size_t DesktopBrowser::GetRunningCount() {
    CollectEnded();
    return m_running.size();
}

int DesktopBrowser::Open(const std::string& address) {
    CollectEnded();

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return ENOMEM;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return ENOMEM;
    }
    // Input from nowhere; nothing of this process beyond its two output streams.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // Its own session, every signal at its default and none blocked.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = m_program;
    std::string argument = address;
    // argv needs writable char pointers, hence the copies; the address is a single argv entry, so
    // no shell splits or expands it.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t process = 0;
    const int result = posix_spawnp(&process, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, for example ENOENT when the program is not
    // found, and nothing is recorded then.
    if (result != 0) return result;
    m_running.push_back(process);
    return 0;
}

int OpenPage(std::string_view address) {
    if (!IsBrowserAddress(address)) return EINVAL;
    return CurrentBrowser().Open(std::string(address));
}

void SetBrowser(IBrowser* browser) { g_browser = browser; }

}  // namespace web
