/*
 * Starts a child process with its input from /dev/null, its stdout into a pipe whose read end this
 * object keeps, and its stderr into a file, then reads that pipe one byte at a time up to the
 * first newline. Start must come before Signal and Stop. Stop reaps the child and resets the
 * process id, so the destructor only kills a child that was never stopped. The destructor also
 * closes the pipe.
 */
#include "tests/support/BackgroundProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace testsupport {

BackgroundProgram::~BackgroundProgram() {
    // One second of grace is enough here because SIGKILL cannot be caught; the wait only reaps the
    // child.
    if (m_processId > 0) Stop(SIGKILL, 1000);
    if (m_output >= 0) close(m_output);
}

bool BackgroundProgram::Start(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& errorsPath, int timeoutMilliseconds) {
    int pipeEnds[2];
    // With O_CLOEXEC neither pipe end leaks into the child, and dup2 onto descriptor 1 gives the
    // child a copy without that flag, so only its stdout stays open to the pipe.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end, so once the child exits read returns 0 and Start fails at
    // once instead of waiting out the timeout.
    close(pipeEnds[1]);
    // The read end is kept even when the spawn failed, so the destructor still closes it.
    m_output = pipeEnds[0];
    if (failed != 0) return false;
    m_processId = child;

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (std::chrono::steady_clock::now() < end) {
        pollfd entry{m_output, POLLIN, 0};
        // Polling in 20 ms slices lets the deadline be checked again; timeouts and poll errors
        // just loop.
        if (poll(&entry, 1, 20) <= 0) continue;
        char byte = 0;
        if (read(m_output, &byte, 1) != 1) return false;
        if (byte == '\n') return true;
        m_firstLine.push_back(byte);
    }
    return false;
}

bool BackgroundProgram::Signal(int signal) const { return m_processId > 0 && kill(m_processId, signal) == 0; }

int BackgroundProgram::Stop(int signal, int timeoutMilliseconds) {
    if (m_processId <= 0) return -1;
    kill(m_processId, signal);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    int status = 0;
    pid_t done = 0;
    // Polls every 10 ms without blocking so the deadline holds.
    while ((done = waitpid(m_processId, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int result = -1;
    if (done == 0) {
        // After the deadline the child is killed and reaped with a blocking wait, and the result
        // stays -1.
        kill(m_processId, SIGKILL);
        waitpid(m_processId, &status, 0);
    } else if (done == m_processId) {
        // For example, a child ended by SIGTERM gives 128 + 15 = 143.
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    m_processId = -1;
    return result;
}

}  // namespace testsupport
