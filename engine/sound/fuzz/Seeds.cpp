// Seeds of the sound script target: scripts as the sound data tools write them (plain and quoted
// names, mixed-case keys) and the ways one goes wrong. The input is the whole script.
#include <string>
#include <string_view>

#include "tests/support/SeedCorpora.h"

namespace {

using namespace std::string_view_literals;

void Write(testsupport::SeedCorpora& seeds) {
    // Good scripts: plain and quoted names; keys in their original case and a path with blanks.
    seeds.Add("SoundScript", "good.mss",
              "sounddatacount 2\n"
              "sounddata00 0.0 \"effect/swing.wav\"\n"
              "sounddata01 0.5 \"effect/hit.wav\"\n"sv);
    seeds.Add("SoundScript", "good-quoted.mss",
              "ScriptType SoundData\n"
              "SoundDataCount 1\n"
              "SoundData00 1.25 \"D:/Data Work/Sound/long name.mp3\"\n"sv);
    // Counts at the ends of the range and below it.
    seeds.Add("SoundScript", "count-zero.mss", "sounddatacount 0\n"sv);
    seeds.Add("SoundScript", "count-max.mss",
              "sounddatacount 4294967295\n"
              "sounddata00 0.5 a.wav\n"sv);
    seeds.Add("SoundScript", "count-negative.mss",
              "sounddatacount -7\n"
              "sounddata00 0.5 a.wav\n"sv);
    // An entry of three values, and an entry the count asks for that is not there.
    seeds.Add("SoundScript", "three-values.mss",
              "sounddatacount 2\n"
              "sounddata00 0.5 a.wav\n"
              "sounddata01 1.0 b.wav extra\n"sv);
    seeds.Add("SoundScript", "missing-entry.mss",
              "sounddatacount 3\n"
              "sounddata00 0.5 a.wav\n"
              "sounddata02 1.0 b.wav\n"
              "sounddata03 1.0 c.wav\n"sv);
    // Negative, huge and not-a-number times.
    seeds.Add("SoundScript", "odd-times.mss",
              "sounddatacount 2\n"
              "sounddata00 -3.5 a.wav\n"
              "sounddata01 1e38 b.wav\n"
              "sounddata02 nan c.wav\n"sv);
    // An entry key inside a group rather than at the top.
    seeds.Add("SoundScript", "entry-in-group.mss",
              "sounddatacount 1\n"
              "Group sounddata00\n"
              "{\n"
              "\tsounddata00 0.5 a.wav\n"
              "}\n"sv);
    // Entries past sounddata99, where the two-digit key names end.
    std::string past99 = "sounddatacount 102\n";
    for (int i = 0; i < 102; ++i) {
        const std::string index = (i < 10 ? "0" : "") + std::to_string(i);
        past99 += "sounddata" + index + " " + std::to_string(i) + ".5 s" + std::to_string(i) + ".wav\n";
    }
    seeds.Add("SoundScript", "past-99.mss", past99);
    seeds.Add("SoundScript", "empty.mss", ""sv);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
