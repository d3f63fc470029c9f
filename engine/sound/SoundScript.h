#pragma once
// Sound scripts (".mss" group files under "sound/"): timed sound files of an effect or a
// motion. The root group holds "sounddatacount" and, for each entry i, the key
// "sounddata%02d" (sounddata00, sounddata01, ..., sounddata100) with exactly two values: the
// time in seconds and the sound file name.
//
//     sounddatacount 2
//     sounddata00 0.0 "sound/effect/swing.wav"
//     sounddata01 0.5 "sound/effect/hit.wav"
//
// A loaded list holds times; owners keep it converted to frames at 60 a second.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SSoundDataEntry {
    float time = 0.0f;   // seconds, as loaded
    uint32_t frame = 0;  // after ConvertSoundDataToFrames
    std::string soundFileName;
};
using TSoundDataVector = std::vector<SSoundDataEntry>;

// Reads the script through the cached group-file loader (parsed once per name). Each file name
// is the prefix (when not null) followed by the script's name. False, with no log line, when
// the script cannot be read, has no "sounddatacount", counts more entries than its root group
// has keys (nothing is sized then), or an entry is missing or has other than two values (the
// entries before it are filled).
bool LoadSoundDataScript(std::string_view scriptName, TSoundDataVector& entries, const char* namePrefix = nullptr);

// frame = time / 0.016666668 in single precision, truncated; negative times give frame 0 and
// times past the 32-bit range the last frame. An empty loaded list leaves the output as it was.
void ConvertSoundDataToFrames(const TSoundDataVector& loaded, TSoundDataVector& converted);
