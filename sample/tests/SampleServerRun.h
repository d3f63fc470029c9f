#pragma once
// The start of a run of the sample installation against the sample server: the installation
// copied into the test's folder and the server started beside it.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/BackgroundProgram.h"
#include "tests/support/TempFolder.h"

namespace sampletest {

// Copies the sample installation into folder/"sample" and starts the sample server there with
// the settings text ("server.cfg", its log "server-log.txt"). Answers the environment that
// points the client at the server's ports, or an empty list with why in error.
inline std::vector<std::string> StartSampleServer(const testsupport::TempFolder& folder, const std::string& settings,
                                                  testsupport::BackgroundProgram& server, std::string& error) {
    std::filesystem::copy(TORVA2_SAMPLE_FOLDER, std::filesystem::path(folder.Path()) / "sample",
                          std::filesystem::copy_options::recursive);
    folder.Write("server.cfg", settings);
    if (!server.Start(TORVA2_SAMPLE_SERVER, {"--settings", folder / "server.cfg"}, folder / "server-log.txt")) {
        error = "the sample server did not start: " + folder.Read("server-log.txt");
        return {};
    }
    unsigned auth = 0, game = 0, mark = 0;
    std::sscanf(server.FirstLine().c_str(), "auth %u game %u mark %u", &auth, &game, &mark);
    return {"TORVA2_SAMPLE_AUTH_PORT=" + std::to_string(auth), "TORVA2_SAMPLE_GAME_PORT=" + std::to_string(game),
            "TORVA2_SAMPLE_MARK_PORT=" + std::to_string(mark)};
}

}  // namespace sampletest
