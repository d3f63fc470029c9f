// sample-server: a small auth and game server on 127.0.0.1 for the demo and the end-to-end
// tests. Usage: sample-server [--settings FILE] [--auth PORT] [--game PORT] [--mark PORT]
// Ports default to 0 (free ones). Once listening it prints one line on stdout,
// "auth <port> game <port> mark <port>"; its log lines go to stderr. SIGINT or SIGTERM ends it
// (exit code 0); SIGUSR1 closes every client connection.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/os/StopSignals.h"
#include "tools/sample-server/SampleServer.h"

namespace {

bool ReadPort(const char* text, uint16_t& port) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

void WriteLog(const std::string& line) {
    std::fprintf(stderr, "sample-server: %s\n", line.c_str());
    std::fflush(stderr);
}

int Usage() {
    std::fprintf(stderr, "usage: sample-server [--settings FILE] [--auth PORT] [--game PORT] [--mark PORT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    sampleserver::SampleSettings settings;
    uint16_t ports[3] = {0, 0, 0};
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        if (option == "--settings") {
            std::string error;
            if (!sampleserver::LoadSampleSettings(value, settings, error)) {
                WriteLog("settings " + std::string(value) + ": " + error);
                return 1;
            }
        } else if (option == "--auth" || option == "--game" || option == "--mark") {
            const int index = option == "--auth" ? 0 : option == "--game" ? 1 : 2;
            if (!ReadPort(value, ports[index])) return Usage();
        } else {
            return Usage();
        }
    }
    if (!os::WatchStopSignals()) {
        WriteLog("cannot watch the stop signals");
        return 1;
    }
    sampleserver::SampleServer server(settings, WriteLog);
    if (!server.Listen(ports[0], ports[1], ports[2])) return 1;
    std::printf("%s\n", server.DescribePorts().c_str());
    std::fflush(stdout);
    server.Run(os::IsStopRequested, os::TakeDropConnectionsRequest);
    WriteLog("stopped");
    return 0;
}
