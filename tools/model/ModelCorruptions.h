#pragma once
// Broken model files, one per way a file can break the format, each with a piece of the reason
// the reader must give: the corruption table of the reader's tests and the fuzz seeds.
#include <cstdint>
#include <string>
#include <vector>

namespace modeltool {

struct SCorruptModel {
    std::string name;  // usable as a file name
    std::vector<uint8_t> bytes;
    std::string reason;  // a part of the refusal's text
};

// Damaged copies of the character fixture (and the empty input).
std::vector<SCorruptModel> MakeCorruptModels();

}  // namespace modeltool
