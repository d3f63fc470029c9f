// Seeds of the fuzz targets of the features: insult word lists and texts (see
// InsultCheckerFuzz.cpp for the layout), hyperlink targets, atlas point files, event scripts
// (EventSetFuzz.cpp) and guild-mark images and blocks (GuildMarkImageFuzz.cpp).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/LZObject.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/SeedCorpora.h"

namespace {

using namespace std::literals;

// Returns a 32-bit TGA file as a byte string, so it can follow a selector byte. Every pixel has
// the same colour.
std::string Tga(uint32_t width, uint32_t height) {
    const std::vector<uint8_t> file =
        testsupport::EncodeTga32(width, height, std::vector<uint32_t>(size_t{width} * height, 0x80402010u));
    return std::string(file.begin(), file.end());
}

// LZO1X-999 of rawSize patterned bytes.
std::string CompressedBlock(uint32_t rawSize) {
    CLZO lzo;
    std::vector<uint8_t> raw(rawSize);
    // Gives a varied but compressible pattern, cut to a byte. For example, i = 1 gives 4, i = 7
    // gives 31 and i = 9 gives 39.
    for (uint32_t i = 0; i < rawSize; ++i) raw[i] = static_cast<uint8_t>(i * 31 / 7);
    std::vector<uint8_t> out(static_cast<size_t>(CLZO::GetMaxCompressedSize(rawSize)));
    // This value is in and out: it holds the buffer's capacity going in and the written length
    // coming out. The buffer comes from GetMaxCompressedSize, so it is large enough.
    uint32_t size = static_cast<uint32_t>(out.size());
    // If compression fails, the seed is only its selector bytes.
    if (!lzo.Compress(raw.data(), rawSize, out.data(), size)) return std::string();
    return std::string(out.begin(), out.begin() + size);
}

void Write(testsupport::SeedCorpora& seeds) {
    // Adjacent literals keep a hex escape from running into the next characters; "\x00" followed
    // by "ab" as one literal would read as a single escape. The 0xFF byte ends the word list.
    seeds.Add("InsultChecker", "order",
              "\x00"
              "ab\nabc\naa\xFF"
              "xABCx aaa"sv);
    // The insult target reads only bit 1 of the selector, so 1 leaves it clear and the whole text
    // length is passed.
    seeds.Add("InsultChecker", "cp949",
              "\x01"
              "ab\n\xB0\xA1\nq\xFF"
              "\xB0"
              "ab\xB0\xA1q"sv);
    // Selector 3 sets bit 1, so the text "abab\xB0" of 5 bytes is passed as length 4. The target
    // then checks that the last byte is unchanged.
    seeds.Add("InsultChecker", "short_length",
              "\x03"
              "b\xFF"
              "abab\xB0"sv);
    // The word list "ab\n\n" splits into "ab", "" and "". The text carries a zero byte; the sv
    // literal keeps it because the view's length comes from the literal.
    seeds.Add("InsultChecker", "zero_inside",
              "\x00"
              "ab\n\n\xFF"
              "a\x00"
              "bab"sv);
    seeds.Add("Hyperlink", "item", "item:1:0:0:0:0:0"sv);
    // Six values, then the pairs 5:100 and 6:-20, then a lone 7, which makes no pair.
    seeds.Add("Hyperlink", "attributed", "item:1:0:0:0:0:0:5:100:6:-20:7"sv);
    seeds.Add("Hyperlink", "skill_book", "item:c47c:0:a:0:0:0"sv);
    seeds.Add("Hyperlink", "polymorph", "item:111d8:0:65:0:0:0"sv);
    seeds.Add("Hyperlink", "link", "link:abc"sv);
    seeds.Add("AtlasPointFile", "keys", "0\tNPC\t1000\t2000\tSmith\n1\tWARP\t5\t6\tGate\n5\tNPC\t1\t1\tNever\n"sv);
    seeds.Add("AtlasPointFile", "skipped",
              "0 MONSTER 1 1 Wolf\n1 NPC 1 1\n2 DRAGON 1 1 D\n3 NPC x -7.5 \"Old Man\"\nstart 4\nNPC 1\n2 n\nend\n"sv);
    // Event scripts: the first byte picks code page, restricted count and skipping.
    seeds.Add("EventSet", "letters_and_lines", "\x04Hi[ENTER]there[COLOR r;1|g;0|b;0]A[/COLOR]B"sv);
    // Selector 0x20: bits 0-1 are 0, so code page 1252; bits 2-4 are 0, so restricted count 1; bit
    // 5 is set, so waits are skipped.
    seeds.Add("EventSet", "delays_and_waits", "\x20[DELAY value;50]ab[WAIT]c[SLEEP value;40]d[CLEAR]e"sv);
    // Selector 0x28: code page 1252, (0x28 >> 2) & 7 = 2 gives restricted count 13, and waits are
    // skipped.
    seeds.Add("EventSet", "buttons_and_pictures",
              "\x28[QUESTION a;Yes|b;No][NEXT][DONE][IMAGE x;10|y;20|src;a.tga][INSERT_IMAGE title;t|idx;1]"
              "[QUESTBUTTON idx;3|name;Q][DUNGEON_RESULT killstone_count;1]"sv);
    // Selector 0x22 picks code page 1256 and skips waits. The timeout is the largest signed 32-bit
    // value.
    seeds.Add("EventSet", "camera_fade_confirm",
              "\x22[SET_CAMERA x;1|y;2|distance;7][FADE_OUT speed;0.5]x[CONFIRM_WAIT timeout;2147483647]"
              "[TEXT_HORIZONTAL_ALIGN_CENTER]yz[END_CONFIRM_WAIT][INPUT]"sv);
    seeds.Add("EventSet", "cp949_items", "\x01\xB0\xA1\xB0\xA1[ITEM value;27][MOB value;101][FOO]q[/BAR]"sv);
    // Guild marks: an even first byte and an image file, or an odd one, a block index and data.
    seeds.Add("GuildMarkImage", "blank_tga", std::string("\x00", 1) + Tga(512, 512));
    seeds.Add("GuildMarkImage", "small_tga", std::string("\x00", 1) + Tga(16, 8));
    // Block 79 is the last index taken. 12,288 raw bytes is one block's size; the 12,287 and
    // 12,289 seeds below are one byte short and one byte long.
    seeds.Add("GuildMarkImage", "block", std::string("\x01\x4F", 2) + CompressedBlock(12288));
    seeds.Add("GuildMarkImage", "short_block", std::string("\x01\x00", 2) + CompressedBlock(12287));
    // 0x50 is 80, which the target's modulo by BLOCK_TOTAL_COUNT + 1 keeps, and which is refused.
    seeds.Add("GuildMarkImage", "long_block", std::string("\x01\x50", 2) + CompressedBlock(12289));
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
