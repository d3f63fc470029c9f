// Seeds of the fuzz targets of the features: insult word lists and texts (see
// InsultCheckerFuzz.cpp for the layout), event scripts (EventSetFuzz.cpp) and guild-mark images
// and blocks (GuildMarkImageFuzz.cpp).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/LZObject.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/SeedCorpora.h"

namespace {

using namespace std::literals;

std::string Tga(uint32_t width, uint32_t height) {
    const std::vector<uint8_t> file =
        testsupport::EncodeTga32(width, height, std::vector<uint32_t>(size_t{width} * height, 0x80402010u));
    return std::string(file.begin(), file.end());
}

// LZO1X-999 of rawSize patterned bytes.
std::string CompressedBlock(uint32_t rawSize) {
    CLZO lzo;
    std::vector<uint8_t> raw(rawSize);
    for (uint32_t i = 0; i < rawSize; ++i) raw[i] = static_cast<uint8_t>(i * 31 / 7);
    std::vector<uint8_t> out(static_cast<size_t>(CLZO::GetMaxCompressedSize(rawSize)));
    uint32_t size = static_cast<uint32_t>(out.size());
    if (!lzo.Compress(raw.data(), rawSize, out.data(), size)) return std::string();
    return std::string(out.begin(), out.begin() + size);
}

void Write(testsupport::SeedCorpora& seeds) {
    seeds.Add("InsultChecker", "order",
              "\x00"
              "ab\nabc\naa\xFF"
              "xABCx aaa"sv);
    seeds.Add("InsultChecker", "cp949",
              "\x01"
              "ab\n\xB0\xA1\nq\xFF"
              "\xB0"
              "ab\xB0\xA1q"sv);
    seeds.Add("InsultChecker", "short_length",
              "\x03"
              "b\xFF"
              "abab\xB0"sv);
    seeds.Add("InsultChecker", "zero_inside",
              "\x00"
              "ab\n\n\xFF"
              "a\x00"
              "bab"sv);
    // Event scripts: the first byte picks code page, restricted count and skipping.
    seeds.Add("EventSet", "letters_and_lines", "\x04Hi[ENTER]there[COLOR r;1|g;0|b;0]A[/COLOR]B"sv);
    seeds.Add("EventSet", "delays_and_waits", "\x20[DELAY value;50]ab[WAIT]c[SLEEP value;40]d[CLEAR]e"sv);
    seeds.Add("EventSet", "buttons_and_pictures",
              "\x28[QUESTION a;Yes|b;No][NEXT][DONE][IMAGE x;10|y;20|src;a.tga][INSERT_IMAGE title;t|idx;1]"
              "[QUESTBUTTON idx;3|name;Q][DUNGEON_RESULT killstone_count;1]"sv);
    seeds.Add("EventSet", "camera_fade_confirm",
              "\x22[SET_CAMERA x;1|y;2|distance;7][FADE_OUT speed;0.5]x[CONFIRM_WAIT timeout;2147483647]"
              "[TEXT_HORIZONTAL_ALIGN_CENTER]yz[END_CONFIRM_WAIT][INPUT]"sv);
    seeds.Add("EventSet", "cp949_items", "\x01\xB0\xA1\xB0\xA1[ITEM value;27][MOB value;101][FOO]q[/BAR]"sv);
    // Guild marks: an even first byte and an image file, or an odd one, a block index and data.
    seeds.Add("GuildMarkImage", "blank_tga", std::string("\x00", 1) + Tga(512, 512));
    seeds.Add("GuildMarkImage", "small_tga", std::string("\x00", 1) + Tga(16, 8));
    seeds.Add("GuildMarkImage", "block", std::string("\x01\x4F", 2) + CompressedBlock(12288));
    seeds.Add("GuildMarkImage", "short_block", std::string("\x01\x00", 2) + CompressedBlock(12287));
    seeds.Add("GuildMarkImage", "long_block", std::string("\x01\x50", 2) + CompressedBlock(12289));
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
