#pragma once
// Small movie files for the tests of the movie reader: pictures of one colour each, encoded
// with FFmpeg (MPEG-1 pictures in an MPEG program stream, or MS MPEG-4 v3 pictures in AVI, as
// the logo movie comes; and, for refusals, MPEG-4 part 2 pictures in AVI and MPEG-1 pictures
// in Matroska), with a sound when one is given.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

enum class MovieFormat { MpegProgramStream, Avi, AviWithMpeg4, Matroska };

// A movie's sound: 16-bit samples, channels side by side, encoded as 16-bit PCM, MPEG audio
// layer 2, or (a kind the reader refuses) IMA ADPCM.
struct MovieSound {
    enum class Codec { Pcm16, Mp2, ImaAdpcm };
    Codec codec = Codec::Pcm16;
    uint32_t rate = 44100;
    uint16_t channels = 1;
    std::vector<int16_t> samples;
};

// Writes one picture per colour (0xRRGGBB) at the frame rate; false when FFmpeg refuses. With a
// lower colour, the lower half of every picture has that colour instead (which way up a
// picture came out shows then).
bool WriteSolidColorMovie(const std::string& path, MovieFormat format, uint32_t width, uint32_t height,
                          const std::vector<uint32_t>& colors, int framesPerSecond = 25,
                          std::optional<uint32_t> lowerColor = std::nullopt);
// The same with the sound beside the pictures, both from the movie's start.
bool WriteSolidColorMovieWithSound(const std::string& path, MovieFormat format, uint32_t width, uint32_t height,
                                   const std::vector<uint32_t>& colors, int framesPerSecond, const MovieSound& sound);

}  // namespace testsupport
