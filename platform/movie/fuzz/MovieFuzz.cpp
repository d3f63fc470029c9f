// Movie files of the installation: opened as the logo is (by looking at the file), every
// picture read, and the sound read ahead of the pictures as the player reads it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/movie/Movie.h"

namespace {

// Larger inputs are left to the decoder's own fuzzing.
constexpr size_t kMaxInput = 1u << 20;
constexpr int kMaxPictures = 200;

// The bytes as an open file, the only way a movie is read.
os::File InputFile(const uint8_t* data, size_t size) {
    const int descriptor = memfd_create("movie", MFD_CLOEXEC);
    if (descriptor < 0) return os::File();
    size_t written = 0;
    while (written < size) {
        const ssize_t done = write(descriptor, data + written, size - written);
        if (done <= 0) break;
        written += static_cast<size_t>(done);
    }
    return os::File(descriptor);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    std::string error;
    std::unique_ptr<movie::IMovie> movie = movie::OpenMovie(InputFile(data, size), movie::Container::Probe, error);
    if (!movie) return 0;
    const movie::SoundFormat format = movie->GetSoundFormat();
    if (format.rate != 0 && (format.channels < 1 || format.channels > 2)) __builtin_trap();
    std::vector<int16_t> sound;
    movie::Picture picture;
    for (int i = 0; i < kMaxPictures && movie->ReadPicture(picture); ++i) {
        if (picture.width != movie->GetWidth() || picture.height != movie->GetHeight()) __builtin_trap();
        movie->ReadSound(sound, picture.time + 500);
        // Whole frames only.
        if (format.rate != 0 && sound.size() % format.channels != 0) __builtin_trap();
        sound.clear();
    }
    return 0;
}
