#pragma once
// Small movie files for the tests of the movie reader: pictures of one colour each, encoded
// with FFmpeg (MPEG-1 pictures in an MPEG program stream, or MS MPEG-4 v3 pictures in AVI, as
// the logo movie comes; and, for refusals, MPEG-4 part 2 pictures in AVI and MPEG-1 pictures
// in Matroska).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

enum class MovieFormat { MpegProgramStream, Avi, AviWithMpeg4, Matroska };

// Writes one picture per colour (0xRRGGBB) at the frame rate; false when FFmpeg refuses. With a
// lower colour, the lower half of every picture has that colour instead (which way up a
// picture came out shows then).
bool WriteSolidColorMovie(const std::string& path, MovieFormat format, uint32_t width, uint32_t height,
                          const std::vector<uint32_t>& colors, int framesPerSecond = 25,
                          std::optional<uint32_t> lowerColor = std::nullopt);

}  // namespace testsupport
