// How long a player waits for the first picture: `launcher` started on the sample installation
// (it verifies the installation and starts the client, which verifies it again, starts the
// interpreter, loads the locale's tables, opens its window and draws the first screen), ended
// after that first frame, against the bare reference, a program that opens an SDL window with an
// OpenGL 3.3 context, draws one frame and ends (platform/window/bench/BareWindow.cpp). Both are
// whole processes, run in pairs whose order turns each iteration, offscreen on Mesa's software
// rasteriser with two threads. Prints each side's time and their ratio (medians of the
// repetitions).
// Run pinned to two cores: taskset -c 0,1 build/launcher/startup_benchmark
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/SideBySide.h"

namespace {

namespace fs = std::filesystem;

// What both sides run with: offscreen, silent, no message boxes, two rasteriser threads; the
// sample shows its first screen (no server is named) and ends after one drawn frame.
const std::vector<std::string> kEnvironment = {
    "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",    "ALSOFT_DRIVERS=null",       "TORVA2_NO_MESSAGEBOX=1",
    "LP_NUM_THREADS=2",          "TORVA2_SAMPLE_FRAMES=1",   "TORVA2_SAMPLE_SCREENSHOT=", "TORVA2_SAMPLE_AUTH_PORT=",
    "TORVA2_SAMPLE_GAME_PORT=",  "TORVA2_SAMPLE_MARK_PORT=", "TORVA2_SAMPLE_AUTOPLAY=",
};

// A copy of the build's sample installation, so the client's log and settings land outside the
// build.
struct SampleCopy {
    fs::path folder;

    SampleCopy() {
        folder = fs::temp_directory_path() / ("torva2-startup-bench-" + std::to_string(getpid()));
        std::error_code error;
        fs::copy(TORVA2_SAMPLE_FOLDER, folder, fs::copy_options::recursive, error);
        if (error) {
            std::fprintf(stderr, "cannot copy %s: %s\n", TORVA2_SAMPLE_FOLDER, error.message().c_str());
            std::exit(1);
        }
    }
    ~SampleCopy() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

const SampleCopy& GetSample() {
    static const SampleCopy sample;
    return sample;
}

std::string ReadText(const fs::path& path) {
    const std::vector<uint8_t> bytes = testsupport::ReadWholeFile(path.string());
    return std::string(bytes.begin(), bytes.end());
}

// The launcher ends with 0 whatever the client does; the client's log tells whether the frame
// was drawn and the program shut down by itself.
bool RunLauncher() {
    const fs::path& folder = GetSample().folder;
    const fs::path log = folder / "syserr.txt";
    std::error_code error;
    fs::remove(log, error);
    const fs::path errors = folder.parent_path() / (folder.filename().string() + "-launcher.txt");
    if (testsupport::RunProgramFile((folder / "launcher").string(), {}, errors.string(), kEnvironment) != 0) {
        std::fprintf(stderr, "the launcher failed:\n%s\n", ReadText(errors).c_str());
        return false;
    }
    const std::string text = ReadText(log);
    if (text.find("sample: 1 frames drawn\n") == std::string::npos ||
        text.find("sample: the main loop ended\n") == std::string::npos || text.find(" :: ") != std::string::npos) {
        std::fprintf(stderr, "the client did not draw its first screen and end cleanly:\n%s\n", text.c_str());
        return false;
    }
    return true;
}

bool RunBareWindow() { return testsupport::RunProgramFile(TORVA2_BARE_WINDOW, {}, "/dev/null", kEnvironment) == 0; }

void BM_FirstScreenAgainstBareWindow(benchmark::State& state) {
    GetSample();
    testsupport::SideBySide sides(testsupport::SideBySideClock::Real, {"bare window", "launcher"}, 0);
    for (auto _ : state) sides.RunEach(state, {RunBareWindow, RunLauncher});
    sides.Report(state, {{"launcher's first screen / bare window", 0, 1}});
}

// A whole run of the launcher lasts about a second; five pairs a repetition.
BENCHMARK(BM_FirstScreenAgainstBareWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSideBySideBenchmarks(argc, argv, 7); }
