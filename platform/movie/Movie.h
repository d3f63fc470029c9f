#pragma once
// Movies the client plays before the game starts, read from a file picture by picture.
// Kept: the two kinds of movie the logo comes in, an MPEG program stream of MPEG-1 pictures and
// an AVI file of MS MPEG-4 v3 ("MP43") pictures, named by the caller or recognised by looking at
// the file; its picture size is known once it is open; its pictures come in order, each with the
// time it is due, until the end. Its sound (MPEG audio layers 1 to 3, or 8- or 16-bit PCM; one
// or two channels) comes decoded to 16-bit samples, from the movie's start on, read ahead of the
// pictures as far as the caller asks.
// Not kept: nothing is shown or heard here: the caller draws each picture and plays the sound.
// No other container or codec is opened, and nothing is read but the open file the caller
// hands over (no file names, no network addresses). Without the decoding libraries (FFmpeg)
// every movie "cannot be opened". Decoding runs on the calling thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/File.h"

namespace movie {

// How the file is read: the container named, or whatever the decoder finds in the file.
enum class Container { Probe, MpegProgramStream, Avi };

struct Picture {
    const uint8_t* pixels = nullptr;  // rows of 32-bit pixels, bytes blue, green, red, unused
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;  // bytes from one row to the next
    uint32_t time = 0;   // milliseconds after the movie's start
};

// The movie's sound: 16-bit samples, the channels of a frame side by side.
struct SoundFormat {
    uint32_t rate = 0;  // 0: the movie plays silent
    uint32_t channels = 0;
};

class IMovie {
public:
    virtual ~IMovie() = default;
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    // The next picture, at the movie's size and valid until the next call; false at the end
    // (also when the rest of the file cannot be decoded).
    virtual bool ReadPicture(Picture& picture) = 0;

    // Rate 0 when the movie has no sound, or one that cannot be played: then GetSoundError
    // says why (empty when there is none).
    virtual SoundFormat GetSoundFormat() const { return {}; }
    virtual std::string GetSoundError() const { return {}; }
    // Appends the sound that follows what was taken before, reading the file ahead of the
    // pictures until it reaches until (milliseconds after the movie's start) or the file ends.
    // The sound's first sample is the movie's start. False once all of it has been taken (or
    // the rest cannot be decoded: GetSoundError says so).
    virtual bool ReadSound(std::vector<int16_t>& samples, uint32_t until) {
        (void)samples;
        (void)until;
        return false;
    }
};

// The movie of an open file, read from its start through that descriptor alone (the movie
// keeps the file), or null with the reason in error.
std::unique_ptr<IMovie> OpenMovie(os::File file, Container container, std::string& error);

// True when the program was built with the decoding libraries.
bool CanDecodeMovies();

// Tests: what OpenMovie answers from now on; an empty function gives back the decoder.
using MovieOpener = std::function<std::unique_ptr<IMovie>(os::File&, Container, std::string&)>;
void SetMovieOpener(MovieOpener opener);

// A movie of pictures held in memory, each of one colour (0xRRGGBB), one every interval.
class SolidColorMovie final : public IMovie {
public:
    SolidColorMovie(uint32_t width, uint32_t height, std::vector<uint32_t> colors, uint32_t interval);
    uint32_t GetWidth() const override { return m_width; }
    uint32_t GetHeight() const override { return m_height; }
    bool ReadPicture(Picture& picture) override;

private:
    uint32_t m_width;
    uint32_t m_height;
    std::vector<uint32_t> m_colors;
    uint32_t m_interval;
    size_t m_next = 0;
    std::vector<uint8_t> m_pixels;
};

}  // namespace movie
