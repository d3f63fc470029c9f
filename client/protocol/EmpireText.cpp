/*
 * Rewrites text in place, from left to right. ASCII letters go through the table's case arrays.
 * Any byte at or above 0x80 is taken together with the next byte as a pair, and the pair is
 * replaced only when it lies in the syllable block and inside the table.
 */
#include "client/protocol/EmpireText.h"

namespace {

constexpr uint8_t kFirstLead = 176, kLastLead = 200;
constexpr uint8_t kTrailAbove = 160;
constexpr uint32_t kLeadRowWidth = 94;
constexpr uint32_t kFirstSyllable = 16705;  // lead 176, trail 161

}  // namespace

void ConvertEmpireText(const SEmpireTextTable& table, char* text, size_t length) {
    if (!table.upper || !table.lower || !text) return;
    size_t i = 0;
    while (i < length) {
        const uint8_t byte = static_cast<uint8_t>(text[i]);
        if (byte >= 0x80) {
            if (i + 1 >= length) return;
            const uint8_t trail = static_cast<uint8_t>(text[i + 1]);
            if (byte >= kFirstLead && byte <= kLastLead && trail > kTrailAbove && trail != 255 && table.characters) {
                // Rows are 94 trail bytes wide and begin at lead 176, trail 161: lead 176 with
                // trail 162 gives index 2, and lead 177 with trail 161 gives 188.
                const size_t index = 2 * (byte * kLeadRowWidth + trail - kFirstSyllable);
                if (index + 1 < table.characterBytes) {
                    text[i] = static_cast<char>(table.characters[index]);
                    text[i + 1] = static_cast<char>(table.characters[index + 1]);
                }
            }
            i += 2;
            continue;
        }
        if (byte >= 'a' && byte <= 'z')
            text[i] = static_cast<char>(table.lower[byte - 'a']);
        else if (byte >= 'A' && byte <= 'Z')
            text[i] = static_cast<char>(table.upper[byte - 'A']);
        ++i;
    }
}
