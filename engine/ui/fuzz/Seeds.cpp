// Seeds of the editor and line-splitting targets (see IMEFuzz.cpp and TextSplitFuzz.cpp for the
// input layouts).
#include <string_view>

#include "tests/support/SeedCorpora.h"

namespace {

using namespace std::string_view_literals;
using testsupport::Bytes;
using testsupport::Join;
using testsupport::LE32;

// Edits are bytes taken modulo 12: 0 left, 1 right, 2 delete, 3 backspace, 4 typed character,
// 5 cursor position, 6 paste, 7 composition, 8 result string, 9 candidate list, 10 end of the
// composition, 11 reading string.
void WriteIME(testsupport::SeedCorpora& seeds) {
    // Code page 936 (index 3): pinyin, then a result, a candidate list, the reading, a
    // composition and a cursor move.
    seeds.Add("IME", "chinese", "\x03ni hao\x00\x09\x15\x21\x0b\x17\x05"sv);
    // Code page 949 (index 1): two Hangul syllables, a code-page marker and UTF-8; then
    // backspaces, a typed byte, reading and composition.
    seeds.Add("IME", "korean", "\x01\xb0\xa1\xb3\xaa@9999\xea\xb0\x80\x00\x03\x03\x04\x13\x07\x08\x0a"sv);
    // Code page 949: colour tags and bars, then every kind of edit once.
    seeds.Add("IME", "tags",
              "\x01"
              "ab|cFFFF0000red|r||x\x00\x00\x01\x02\x03|\x07\x08\x09\x0a\x0b"sv);
    // A result string taken from past the end of a short line (20 % 12 = 8, 20 % 8 = 4): the
    // target once stopped on its own out-of-range error here.
    seeds.Add("IME", "result-past-the-line",
              "\x00"
              "ab\x00\x14\x14\x08"sv);
}

// The first four bytes are the line length (little-endian), the rest the text.
void WriteTextSplit(testsupport::SeedCorpora& seeds) {
    // Ten bytes a line over the lead byte of a two-byte character cut off at the end.
    seeds.Add("TextSplit", "cut-lead-byte", Join({LE32(10), Bytes("\xb0"sv)}));
    // The most negative length.
    seeds.Add("TextSplit", "negative-length", Join({LE32(0x80000000u), Bytes("abcdef")}));
    // Four bytes a line over a two-byte character and bars.
    seeds.Add("TextSplit", "two-byte-and-bars",
              Join({LE32(4), Bytes("abc\xb0\xa1"
                                   "de|fg||h"sv)}));
}

void Write(testsupport::SeedCorpora& seeds) {
    WriteIME(seeds);
    WriteTextSplit(seeds);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
