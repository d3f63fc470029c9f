// Stands in for the client in the launcher's tests: writes "ran.txt" in its current folder
// with that folder, its argument count and its arguments, one per line, then ends with the
// exit code in STAND_IN_EXIT_CODE. With STAND_IN_DELAY_MS it waits that long before writing,
// so a launcher that did not wait ends before the file exists.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

int main(int argc, char* argv[]) {
    if (const char* delay = std::getenv("STAND_IN_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    char folder[4096] = {};
    if (!getcwd(folder, sizeof(folder))) return 120;
    std::ofstream out("ran.txt");
    out << folder << "\n" << argc << "\n";
    for (int i = 0; i < argc; ++i) out << argv[i] << "\n";
    out.close();
    if (!out) return 121;
    const char* exitCode = std::getenv("STAND_IN_EXIT_CODE");
    return exitCode ? std::atoi(exitCode) : 0;
}
