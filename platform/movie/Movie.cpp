/*
 * Opens movies through a replaceable opener and supplies a movie of solid colours held in memory.
 * OpenMovie clears error, then lets the opener set by SetMovieOpener answer if one is set;
 * otherwise it refuses a closed file and hands the rest to OpenDecodedMovie. The opener lives in a
 * function-local static, so it exists from first use and stays until replaced.
 */
#include "platform/movie/Movie.h"

#include <utility>

namespace movie {

// The decoder's own opener (DecodedMovie.cpp, or NoDecoder.cpp without the libraries).
std::unique_ptr<IMovie> OpenDecodedMovie(os::File file, Container container, std::string& error);

namespace {

MovieOpener& Opener() {
    static MovieOpener opener;
    return opener;
}

}  // namespace

std::unique_ptr<IMovie> OpenMovie(os::File file, Container container, std::string& error) {
    error.clear();
    if (Opener()) return Opener()(file, container, error);
    if (!file.IsOpen()) {
        error = "the file is not open";
        return nullptr;
    }
    return OpenDecodedMovie(std::move(file), container, error);
}

void SetMovieOpener(MovieOpener opener) { Opener() = std::move(opener); }

SolidColorMovie::SolidColorMovie(uint32_t width, uint32_t height, std::vector<uint32_t> colors, uint32_t interval)
    : m_width(width), m_height(height), m_colors(std::move(colors)), m_interval(interval) {}

bool SolidColorMovie::ReadPicture(Picture& picture) {
    if (m_next >= m_colors.size()) return false;
    const uint32_t color = m_colors[m_next];
    m_pixels.resize(static_cast<size_t>(m_width) * m_height * 4);
    for (size_t i = 0; i < m_pixels.size(); i += 4) {
        m_pixels[i] = static_cast<uint8_t>(color);
        m_pixels[i + 1] = static_cast<uint8_t>(color >> 8);
        m_pixels[i + 2] = static_cast<uint8_t>(color >> 16);
        m_pixels[i + 3] = 0xFF;
    }
    // Times count from zero: with interval 40 the third picture (m_next 2) is due at 80 ms.
    picture = {m_pixels.data(), m_width, m_height, m_width * 4, static_cast<uint32_t>(m_next) * m_interval};
    ++m_next;
    return true;
}

}  // namespace movie
