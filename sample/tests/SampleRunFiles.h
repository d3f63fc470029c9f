#pragma once
// What one run of the sample installation leaves behind for its tests: the client's error log
// ("syserr.txt", where the sample writes a line per step), its saved settings, a crash report
// if it crashed, and the screenshots it saved; and the colour channels of a decoded picture.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/d3d8/ImageFile.h"
#include "tests/support/ProgramRun.h"

namespace sampletest {

inline std::string ReadText(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = testsupport::ReadWholeFile(path.string());
    return std::string(bytes.begin(), bytes.end());
}

struct SRunFiles {
    std::string log;
    std::string settings;
    bool crashReport = false;
    std::vector<std::string> screenshots;
};

// The files of the run of the installation folder, with the screenshots saved in shots.
inline SRunFiles ReadRunFiles(const std::filesystem::path& installation, const std::filesystem::path& shots) {
    SRunFiles files;
    files.log = ReadText(installation / "syserr.txt");
    files.settings = ReadText(installation / "torva2.cfg");
    files.crashReport = std::filesystem::exists(installation / "ErrorLog.txt");
    if (std::filesystem::is_directory(shots)) {
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(shots))
            files.screenshots.push_back(entry.path().string());
    }
    return files;
}

inline int Red(DWORD pixel) { return (pixel >> 16) & 0xFF; }
inline int Green(DWORD pixel) { return (pixel >> 8) & 0xFF; }
inline int Blue(DWORD pixel) { return pixel & 0xFF; }

}  // namespace sampletest
