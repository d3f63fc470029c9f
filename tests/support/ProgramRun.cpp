/*
 * Starts programs with posix_spawn, with the program path given directly and not searched for,
 * standard input read from /dev/null and standard error sent to a file. RunProgramFile waits for
 * the child, by polling when there is a time limit, and reports only normal exits. StartedProgram
 * holds a child that runs in its own process group and kills that whole group when the child ends
 * or the object is destroyed. Killing -pid reaches the group only because Spawn made the child its
 * group's leader.
 */
#include "tests/support/ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace testsupport {
namespace {

// Starts the program as RunProgramFile describes it, in a process group of its own when asked;
// -1 when it could not be started.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, const std::string& errorsPath,
            const std::vector<std::string>& environment, bool ownGroup) {
    // argv[0] is the program path itself, followed by the arguments and a null end marker.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The given entries come first, so they win over the inherited ones of the same name.
    std::vector<std::string> variables(environment);
    for (char** variable = environ; *variable; ++variable) variables.push_back(*variable);
    std::vector<char*> envp;
    // envp points into the strings of variables, which must stay alive until posix_spawn has
    // copied them.
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 0 reads /dev/null and descriptor 2 is created or truncated at errorsPath with
    // mode 0644; standard output stays inherited.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        // Process group 0 makes the child's group id equal to its own pid, which is what
        // kill(-child, ...) relies on.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }
    pid_t child = -1;
    // posix_spawn returns an error number rather than setting errno, and it returns 0 on success.
    const int failed = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failed == 0 ? child : -1;
}

}  // namespace

int RunProgramFile(const std::string& program, const std::vector<std::string>& arguments, const std::string& errorsPath,
                   const std::vector<std::string>& environment, int timeLimit) {
    const pid_t child = Spawn(program, arguments, errorsPath, environment, timeLimit > 0);
    if (child < 0) return -1;
    int status = 0;
    if (timeLimit > 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimit);
        pid_t done = 0;
        // Polls every 20 ms, with no blocking wait, so the deadline can be checked; a waitpid
        // error (-1) also ends the loop.
        while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (done == 0) {
            // Past the deadline the whole group is killed, then the child is reaped so it does not
            // stay a zombie.
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        // An end by a signal, or a waitpid error, counts as -1 just like a time-out.
        if (done != child || !WIFEXITED(status)) return -1;
        // What the program left running in its group goes with it.
        kill(-child, SIGKILL);
        return WEXITSTATUS(status);
    }
    // Without a time limit the child shares the test's process group, so nothing is killed
    // afterwards.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& errorsPath, const std::vector<std::string>& environment)
    : m_process(Spawn(program, arguments, errorsPath, environment, true)) {}

StartedProgram::~StartedProgram() {
    // A child that never started or was already reaped by HasEnded is neither killed nor waited
    // for.
    if (m_process <= 0) return;
    kill(-m_process, SIGKILL);
    waitpid(m_process, nullptr, 0);
}

bool StartedProgram::HasEnded() {
    if (m_process <= 0) return true;
    int status = 0;
    if (waitpid(m_process, &status, WNOHANG) != m_process) return false;
    // A signal-ended child reports 128 plus the signal number, so SIGKILL (9) gives 137.
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // What the program left running in its group goes with it.
    kill(-m_process, SIGKILL);
    // After this, further calls return true at once and the destructor does nothing; m_exitCode
    // keeps IsStarted true.
    m_process = -1;
    return true;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives a failed stream, whose iterator equals the end at once,
    // so the result is empty.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
