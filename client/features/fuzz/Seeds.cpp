// Seeds of the fuzz targets of the features: insult word lists and texts (see
// InsultCheckerFuzz.cpp for the layout) and event scripts (EventSetFuzz.cpp).
#include <string_view>

#include "tests/support/SeedCorpora.h"

namespace {

using namespace std::literals;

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
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
