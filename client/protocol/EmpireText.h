#pragma once
// Another empire's talk as this empire hears it: letters and the two-byte syllables of the
// locale's code page replaced from that empire's language table.
#include <cstddef>
#include <cstdint>

// An empire's language table: 26 upper-case and 26 lower-case replacements, then two bytes for
// each syllable (lead byte 176 to 200, trail byte 161 to 254).
struct SEmpireTextTable {
    const uint8_t* upper = nullptr;
    const uint8_t* lower = nullptr;
    const uint8_t* characters = nullptr;
    size_t characterBytes = 0;
};

// Converts the length bytes of text in place. A lead byte without its trail byte at the end
// stays; a syllable beyond the table's bytes stays.
void ConvertEmpireText(const SEmpireTextTable& table, char* text, size_t length);
