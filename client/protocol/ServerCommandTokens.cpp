/*
 * Splits server command lines into tokens and reads tokens as ints clamped to the int range. It
 * also maps the stone detector's angle to a rotation and its distance to one of four effect files,
 * and maps emotion names to motion numbers through a static table. Every function is standalone:
 * none keeps state between calls besides its constant lookup table.
 */
#include "client/protocol/ServerCommandTokens.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

std::vector<std::string> SplitServerCommand(std::string_view command) {
    std::vector<std::string> tokens;
    tokens.reserve(10);
    size_t at = 0;
    while (at < command.size()) {
        // Runs of spaces and leading or trailing spaces yield no empty tokens, e.g. `a  "b c" d `
        // gives a, b c and d.
        if (command[at] == ' ') {
            ++at;
            continue;
        }
        if (command[at] == '"') {
            const size_t close = command.find('"', at + 1);
            // Tokens already read before the unclosed quote are still returned.
            if (close == std::string_view::npos) break;
            // An empty quoted pair `""` yields one empty token.
            tokens.emplace_back(command.substr(at + 1, close - at - 1));
            at = close + 1;
            continue;
        }
        // A quote inside an unquoted token is not special: ab"c stays one token ab"c.
        size_t end = command.find(' ', at);
        if (end == std::string_view::npos) end = command.size();
        tokens.emplace_back(command.substr(at, end - at));
        at = end;
    }
    return tokens;
}

int ServerCommandNumber(const std::string& token) {
    errno = 0;
    // Parsing stops at the first non-digit, so "12abc" reads 12; strtoll itself saturates at the
    // long long limits on overflow.
    const long long value = std::strtoll(token.c_str(), nullptr, 10);
    // Values beyond int are clamped, e.g. "3000000000" gives INT_MAX.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Angle 0 gives 180, 90 gives 90, 270 gives 270; fmod keeps the sign, so an angle above 540 such
// as 600 gives -60.
float StoneDetectRotation(float angle) { return std::fmod(540.0f - angle, 360.0f); }

const char* StoneDetectEffectFile(int distance) {
    static const char* const kFiles[] = {
        "d:/dorn work/effect/etc/firecracker/find_out.mse",
        "d:/dorn work/effect/etc/compass/appear_small.mse",
        "d:/dorn work/effect/etc/compass/appear_middle.mse",
        "d:/dorn work/effect/etc/compass/appear_large.mse",
    };
    // The range check keeps the index inside the four-entry table.
    if (distance < 0 || distance > 3) return nullptr;
    return kFiles[distance];
}

unsigned EmotionMotion(std::string_view name) {
    // The keys view string literals, so they stay valid for the program's life.
    static const std::unordered_map<std::string_view, unsigned> kMotions = {
        {"clap", 306},    {"cheer1", 307},     {"cheer2", 308},         {"dance1", 330},
        {"dance2", 331},  {"dig_motion", 329}, {"dance3", 332},         {"dance4", 333},
        {"dance5", 334},  {"dance6", 335},     {"congratulation", 347}, {"selfie", 348},
        {"dance7", 349},  {"doze", 350},       {"exercise", 351},       {"pushup", 352},
        {"forgive", 353}, {"angry", 354},      {"attractive", 355},     {"sad", 356},
        {"shy", 357},     {"cheerup", 358},    {"banter", 359},         {"joy", 360},
    };
    const auto found = kMotions.find(name);
    return found == kMotions.end() ? 0 : found->second;
}
