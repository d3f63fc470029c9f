#pragma once
// How a server command line is read: its tokens and its numbers, and the stone detector's
// arithmetic.
#include <string>
#include <string_view>
#include <vector>

// Tokens at spaces (only the space separates); a token that opens with a double quote runs to
// the next one, spaces included and quotes dropped. A quote never closed ends the split and its
// token is dropped.
std::vector<std::string> SplitServerCommand(std::string_view command);
// The token's leading decimal number (with an optional sign); 0 when it starts with none, and
// the nearest int when it is out of range.
int ServerCommandNumber(const std::string& token);

// The stone detector's effect rotation in degrees for the server's angle: (540 - angle) mod 360.
float StoneDetectRotation(float angle);
// The effect file of a detector distance 0 to 3; null for any other.
const char* StoneDetectEffectFile(int distance);
// The motion of a one-character emotion command named in lower case; 0 for any other name.
unsigned EmotionMotion(std::string_view name);
