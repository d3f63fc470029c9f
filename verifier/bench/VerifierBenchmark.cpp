// How fast the installation check runs against the machine's own SHA-256 tools, side by side in
// every iteration: one installation (1 GiB by default, mostly 16 MiB packs; TORVA2_BENCH_MIB
// sets the size) is verified whole (on every core the process may use), hashed file after file
// with the verifier's digest routine on one thread, and hashed by `openssl dgst -sha256` and by
// `sha256sum`, each a process on one thread. Files are in the page cache after the first round,
// so all of them measure hashing, not the disk. Times are real times (threads and processes);
// the processor time of each way is counted too, for what hashing costs per core on a machine
// whose other work leaves fewer cores than asked for.
// Run on two cores: taskset -c 0,1 build/verifier/verifier_benchmark
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/SideBySide.h"
#include "tools/manifest/ManifestTool.h"
#include "verifier/FileDigest.h"
#include "verifier/VerifierState.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Installation {
    fs::path folder;
    std::vector<std::string> files;  // relative paths
    uint64_t bytes = 0;
    std::vector<uint8_t> publicKeyBlob;

    Installation() {
        const char* mib = std::getenv("TORVA2_BENCH_MIB");
        const uint64_t total = (mib ? std::strtoull(mib, nullptr, 10) : 1024) << 20;
        folder = fs::temp_directory_path() / ("torva2-bench-" + std::to_string(getpid()));
        fs::create_directories(folder / "pack");
        Write("torva2", 1 << 20);
        Write("python27.zip", 4 << 20);
        Write("pack/index", 64);
        Write("pack/root.velmarix", 1 << 20);
        for (int i = 0; bytes < total; ++i) Write("pack/data" + std::to_string(i) + ".velmarix", 16 << 20);
        std::vector<uint8_t> privateKey;
        std::string error;
        if (!MakeManifestKeyPair(privateKey, publicKeyBlob) ||
            !WriteSignedManifest(folder, privateKey, kMinManifestStamp, error)) {
            std::fprintf(stderr, "cannot make the installation: %s\n", error.c_str());
            std::exit(1);
        }
    }
    ~Installation() { fs::remove_all(folder); }

    void Write(const std::string& path, size_t size) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        std::ofstream(folder / path, std::ios::binary) << bytes;
        files.push_back(path);
        this->bytes += size;
    }
};

const Installation& GetInstallation() {
    static const Installation installation;
    return installation;
}

// Runs a tool over every file of the installation, its output thrown away; true when it ends
// with 0.
bool RunTool(std::vector<std::string> arguments) {
    const Installation& installation = GetInstallation();
    for (const std::string& path : installation.files) arguments.push_back(installation.folder / path);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int status = 0;
    const bool ran = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                     waitpid(child, &status, 0) == child && status == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ran;
}

void BM_VerificationAgainstTools(benchmark::State& state) {
    const Installation& installation = GetInstallation();
    VerifierState verifier(installation.publicKeyBlob);
    std::vector<uint8_t> buffer;
    const auto verify = [&] {
        std::string error;
        return verifier.VerifyClientFolder(installation.folder, error);
    };
    const auto digestOnOneThread = [&] {
        for (const std::string& path : installation.files) {
            os::File file;
            FileDigest digest;
            uint64_t size = 0;
            if (!file.Open(installation.folder / path, os::FileAccess::Read, os::FileCreation::OpenExisting) ||
                DigestFile(file, UINT64_MAX, buffer, digest, size) != DigestResult::Done)
                return false;
            benchmark::DoNotOptimize(digest);
        }
        return true;
    };
    const auto openssl = [] { return RunTool({"openssl", "dgst", "-sha256"}); };
    const auto sha256sum = [] { return RunTool({"sha256sum"}); };
    testsupport::SideBySide sides(testsupport::SideBySideClock::Real, {"verify", "one thread", "openssl", "sha256sum"},
                                  installation.bytes);
    for (auto _ : state) sides.RunEach(state, {verify, digestOnOneThread, openssl, sha256sum});
    sides.Report(state, {{"verify/openssl", 0, 2},
                         {"verify/sha256sum", 0, 3},
                         {"one thread/openssl", 1, 2},
                         {"verify/one thread", 0, 1}});
}

BENCHMARK(BM_VerificationAgainstTools)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSideBySideBenchmarks(argc, argv, 9); }
