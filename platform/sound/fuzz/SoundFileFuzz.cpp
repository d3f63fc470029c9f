// Sound files from the packs: the kind read from the header, a PCM image read as the samples
// take it, the compressed kinds decoded whole, and the same bytes streamed through the file
// callbacks, with a rewind as at a loop's end.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/sound/Sound.h"
#include "platform/sound/SoundLocal.h"

namespace {

const uint8_t* g_input = nullptr;
uint32_t g_inputSize = 0;
uint32_t g_position = 0;

bool OpenInput(const char*, uint32_t* handle) {
    *handle = 0;
    g_position = 0;
    return true;
}
void CloseInput(uint32_t) {}
uint32_t SeekInput(uint32_t, int32_t offset, uint32_t origin) {
    const int64_t base = origin == 0 ? 0 : origin == 1 ? g_position : g_inputSize;
    const int64_t position = base + offset;
    g_position = position < 0 ? 0 : position > g_inputSize ? g_inputSize : static_cast<uint32_t>(position);
    return g_position;
}
uint32_t ReadInput(uint32_t, void* buffer, uint32_t count) {
    const uint32_t copied = count < g_inputSize - g_position ? count : g_inputSize - g_position;
    if (copied > 0) std::memcpy(buffer, g_input + g_position, copied);
    g_position += copied;
    return copied;
}

void Stream() {
    std::unique_ptr<sound::detail::CallbackSource> file = sound::detail::CallbackSource::Open("fuzz");
    std::unique_ptr<sound::detail::Decoder> decoder = file ? sound::detail::Decoder::Open(std::move(file)) : nullptr;
    if (!decoder) return;
    int16_t frames[2 * 1024];
    for (int pass = 0; pass < 2; ++pass) {
        for (int chunk = 0; chunk < 64 && decoder->Read(frames, 1024) > 0; ++chunk) {
        }
        if (!decoder->Rewind()) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > sound::kMaxFileBytes) return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    const sound::FileType type = sound::GetFileType(data, length);
    if (type == sound::kFileTypePcmWav) {
        sound::detail::PcmView view;
        if (sound::detail::ParsePcmImage(data, length, &view)) {
            const std::vector<int16_t> mono = sound::detail::ToPcm16(view, true);
            if (mono.size() != view.frames) __builtin_trap();
        }
    }
    void* image = nullptr;
    uint32_t imageSize = 0;
    if (sound::DecodeToPcmWav(data, length, &image, &imageSize)) {
        // What the decoder gives is always an image the samples play.
        sound::detail::PcmView view;
        if (type == sound::kFileTypePcmWav || sound::GetFileType(image, imageSize) != sound::kFileTypePcmWav ||
            !sound::detail::ParsePcmImage(image, imageSize, &view))
            __builtin_trap();
        sound::FreeMemory(image);
    }

    g_input = data;
    g_inputSize = length;
    sound::FileCallbacks callbacks;
    callbacks.open = OpenInput;
    callbacks.close = CloseInput;
    callbacks.seek = SeekInput;
    callbacks.read = ReadInput;
    sound::SetFileCallbacks(callbacks);
    Stream();
    return 0;
}
