#pragma once
// The sample's root and ui packs as the build laid them out for the packer (the scripts, the
// generated images, the ground items' effect, the mini map's images), served under their
// entry names; the locale's atlas of map origins also under the test's locale folder, where
// the application's background reads it (the tests run in the default locale).
#include <filesystem>
#include <string>
#include <vector>

#include "client/base/LocaleService.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/ProgramRun.h"

namespace sampletest {

inline const std::filesystem::path kScripts = std::filesystem::path(TORVA2_SAMPLE_PACK_SOURCES) / "ui";
inline const std::filesystem::path kRoot = std::filesystem::path(TORVA2_SAMPLE_PACK_SOURCES) / "root";

inline testsupport::PackedFiles::TEntries SamplePackFiles() {
    namespace fs = std::filesystem;
    testsupport::PackedFiles::TEntries entries;
    const auto add = [&](const fs::path& file, const std::string& name) {
        const std::vector<uint8_t> bytes = testsupport::ReadWholeFile(file.string());
        entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    };
    for (const auto& [folder, prefix] : {std::pair{kRoot, std::string()}, std::pair{kScripts, std::string("ui/")}})
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                add(entry.path(), prefix + entry.path().lexically_relative(folder).generic_string());
    add(kRoot / "locale/english/atlasinfo.txt", std::string(LocaleService_GetLocalePath()) + "/atlasinfo.txt");
    return entries;
}

}  // namespace sampletest
