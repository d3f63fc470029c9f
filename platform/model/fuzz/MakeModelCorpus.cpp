// Writes the model reader's seed corpus into a folder: each fixture of the writer as it is, and
// each broken file of the corruption table.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/model/ModelCorruptions.h"
#include "tools/model/ModelFixtures.h"

namespace {

bool Save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (file) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    using namespace modeltool;
    bool saved = Save(folder / "character", WriteModelFile(fixtures::CharacterFile())) &&
                 Save(folder / "hair", WriteModelFile(fixtures::HairFile())) &&
                 Save(folder / "motion", WriteModelFile(fixtures::MotionFile()));
    for (const SCorruptModel& corrupt : MakeCorruptModels())
        saved = saved && Save(folder / ("broken_" + corrupt.name), corrupt.bytes);
    return saved ? 0 : 1;
}
