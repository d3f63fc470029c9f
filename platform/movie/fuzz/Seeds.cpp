// Seeds of the movie target, written with FFmpeg's encoders: the logo's two kinds of movie, each
// with a sound of each kind the reader plays (MPEG audio layer 2, 16-bit PCM), one whose sound
// it refuses (IMA ADPCM), one without sound, and each cut in half.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/MovieWriter.h"
#include "tests/support/SeedCorpora.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::MovieFormat;
using testsupport::MovieSound;

bool g_failed = false;

std::vector<int16_t> Ramp(size_t count) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(static_cast<int>(i * 7 % 30000) - 15000);
    return samples;
}

void Write(testsupport::SeedCorpora& seeds) {
    struct Case {
        const char* name;
        MovieFormat format;
        MovieSound::Codec codec;
        uint16_t channels;
        bool withSound;
    };
    const Case cases[] = {
        {"logo-mp2.mpg", MovieFormat::MpegProgramStream, MovieSound::Codec::Mp2, 2, true},
        {"logo-pcm.avi", MovieFormat::Avi, MovieSound::Codec::Pcm16, 1, true},
        {"logo-adpcm.avi", MovieFormat::Avi, MovieSound::Codec::ImaAdpcm, 1, true},
        {"logo.avi", MovieFormat::Avi, MovieSound::Codec::Pcm16, 1, false},
    };
    testsupport::TempFolder folder;
    for (const Case& c : cases) {
        const std::string path = folder / c.name;
        const std::vector<uint32_t> colors = {0xC02020, 0x20C020, 0x2020C0};
        const MovieSound sound{c.codec, 44100, c.channels, Ramp(44100 / 10 * c.channels)};
        const bool written = c.withSound
                                 ? testsupport::WriteSolidColorMovieWithSound(path, c.format, 32, 16, colors, 25, sound)
                                 : testsupport::WriteSolidColorMovie(path, c.format, 32, 16, colors);
        const std::string bytes = written ? folder.Read(c.name) : std::string();
        if (bytes.empty()) {
            std::fprintf(stderr, "movie seeds: could not make %s\n", c.name);
            g_failed = true;
            continue;
        }
        seeds.Add("Movie", c.name, bytes);
        seeds.Add("Movie", std::string("half-") + c.name, bytes.substr(0, bytes.size() / 2));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int answer = testsupport::RunSeedGenerator(argc, argv, Write);
    return g_failed ? 1 : answer;
}
