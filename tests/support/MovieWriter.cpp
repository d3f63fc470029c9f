/*
 * Writes short test movies with the FFmpeg libraries. Each entry in colors becomes one picture
 * filled with that colour (optionally with a different lower half), encoded in the container and
 * codec the format picks, with an optional sound track interleaved beside it. WriteMovie sets up
 * the picture encoder and stream, then the sound ones, opens the file and writes the header; for
 * each picture it first encodes the sound up to that picture's end, then the picture. Writer owns
 * every FFmpeg object so any early return frees them, and at the end the rest of the sound and
 * both encoders are flushed before the trailer.
 */
#include "tests/support/MovieWriter.h"

#include <algorithm>
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace testsupport {

namespace {

// One stream of the file and its encoder.
struct Track {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    ~Track() { avcodec_free_context(&codec); }
};

// Everything one writing needs, freed whatever happens.
struct Writer {
    AVFormatContext* format = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    Track pictures;
    Track sound;
    bool opened = false;
    ~Writer() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        if (format) {
            // The output is closed only after avio_open succeeded; the context is freed either
            // way.
            if (opened) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends a frame (or null for the end) and writes every packet that comes out.
    bool Encode(Track& track, AVFrame* input) {
        if (avcodec_send_frame(track.codec, input) < 0) return false;
        for (;;) {
            const int received = avcodec_receive_packet(track.codec, packet);
            // EAGAIN (the encoder wants more input) and EOF (fully flushed) both end the drain
            // normally.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
            if (received < 0) return false;
            // The muxer may set the stream's time base in avformat_write_header, so packet times
            // are converted from the encoder's base.
            av_packet_rescale_ts(packet, track.codec->time_base, track.stream->time_base);
            packet->stream_index = track.stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }
};

// The sound's encoder and stream: 16-bit samples at the sound's rate and channels.
bool AddSound(Writer& w, const MovieSound& sound) {
    // Any codec other than MP2 or IMA ADPCM falls back to 16-bit little-endian PCM.
    const AVCodecID id = sound.codec == MovieSound::Codec::Mp2        ? AV_CODEC_ID_MP2
                         : sound.codec == MovieSound::Codec::ImaAdpcm ? AV_CODEC_ID_ADPCM_IMA_WAV
                                                                      : AV_CODEC_ID_PCM_S16LE;
    const AVCodec* encoder = avcodec_find_encoder(id);
    if (!encoder) return false;
    w.sound.stream = avformat_new_stream(w.format, nullptr);
    w.sound.codec = avcodec_alloc_context3(encoder);
    if (!w.sound.stream || !w.sound.codec) return false;
    AVCodecContext* c = w.sound.codec;
    // The IMA encoder gets planar samples and the others interleaved; EncodeSound writes either
    // layout.
    c->sample_fmt = id == AV_CODEC_ID_ADPCM_IMA_WAV ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S16;
    c->sample_rate = static_cast<int>(sound.rate);
    av_channel_layout_default(&c->ch_layout, sound.channels);
    // A time base of one over the sample rate makes timestamps count samples per channel.
    c->time_base = AVRational{1, c->sample_rate};
    c->bit_rate = 192000;
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, encoder, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(w.sound.stream->codecpar, c) < 0) return false;
    w.sound.stream->time_base = c->time_base;
    return true;
}

// Encodes the sound's frames from next up to the frame end (in samples per channel); the last
// frame of a fixed-size encoder is padded with silence.
bool EncodeSound(Writer& w, const MovieSound& sound, int64_t& next, int64_t end) {
    AVCodecContext* c = w.sound.codec;
    // samples is interleaved, so its size divided by channels gives the samples per channel.
    const int64_t total = static_cast<int64_t>(sound.samples.size() / sound.channels);
    end = std::min(end, total);
    while (next < end) {
        // A fixed frame_size is used as it is; otherwise chunks of up to 1024 are used. With 2500
        // samples, PCM gives 1024, 1024, 452, while a frame_size of 1152 gives 1152, 1152, 1152,
        // and the last holds 196 samples plus 956 zeros.
        const int step = c->frame_size > 0 ? c->frame_size : static_cast<int>(std::min<int64_t>(1024, total - next));
        AVFrame* frame = av_frame_alloc();
        if (!frame) return false;
        frame->format = c->sample_fmt;
        frame->sample_rate = c->sample_rate;
        frame->nb_samples = step;
        bool ok = av_channel_layout_copy(&frame->ch_layout, &c->ch_layout) == 0 && av_frame_get_buffer(frame, 0) == 0;
        for (int i = 0; ok && i < step; ++i)
            for (int ch = 0; ch < sound.channels; ++ch) {
                // The sample's index in the interleaved input.
                const int64_t index = (next + i) * sound.channels + ch;
                // Positions past the last real sample are filled with silence.
                const int16_t value = next + i < total ? sound.samples[static_cast<size_t>(index)] : int16_t{0};
                if (c->sample_fmt == AV_SAMPLE_FMT_S16P)
                    reinterpret_cast<int16_t*>(frame->extended_data[ch])[i] = value;
                else
                    reinterpret_cast<int16_t*>(frame->extended_data[0])[i * sound.channels + ch] = value;
            }
        // The timestamp is the first sample's index, matching the 1/rate time base.
        frame->pts = next;
        ok = ok && w.Encode(w.sound, frame);
        // The frame is freed on every pass, whether encoding worked or not.
        av_frame_free(&frame);
        if (!ok) return false;
        next += step;
    }
    return true;
}

uint8_t Clamp(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// The picture's planes in one colour from the row on (studio-range BT.601, what the decoder's
// conversion assumes).
void FillRows(AVFrame* frame, uint32_t firstRow, uint32_t width, uint32_t height, uint32_t color) {
    const int r = static_cast<int>(color >> 16 & 0xFF), g = static_cast<int>(color >> 8 & 0xFF),
              b = static_cast<int>(color & 0xFF);
    // Integer BT.601 conversion: white (255,255,255) gives Y 235 and U = V = 128, and black gives
    // Y 16 with the same chroma.
    const uint8_t y = Clamp(16 + ((66 * r + 129 * g + 25 * b + 128) >> 8));
    const uint8_t u = Clamp(128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8));
    const uint8_t v = Clamp(128 + ((112 * r - 94 * g - 18 * b + 128) >> 8));
    // Luma is full size; rows are addressed through linesize, which may be wider than the picture.
    for (uint32_t row = firstRow; row < height; ++row)
        for (uint32_t column = 0; column < width; ++column)
            frame->data[0][row * static_cast<uint32_t>(frame->linesize[0]) + column] = y;
    // Chroma planes are half width and half height, so with height 240 and firstRow 120, rows 60
    // to 119 are filled.
    for (uint32_t row = firstRow / 2; row < height / 2; ++row)
        for (uint32_t column = 0; column < width / 2; ++column) {
            frame->data[1][row * static_cast<uint32_t>(frame->linesize[1]) + column] = u;
            frame->data[2][row * static_cast<uint32_t>(frame->linesize[2]) + column] = v;
        }
}

}  // namespace

namespace {

bool WriteMovie(const std::string& path, MovieFormat movieFormat, uint32_t width, uint32_t height,
                const std::vector<uint32_t>& colors, int framesPerSecond, std::optional<uint32_t> lowerColor,
                const MovieSound* sound) {
    // Library logging is silenced so test output stays clean.
    av_log_set_level(AV_LOG_QUIET);
    struct SKind {
        const char* container;
        AVCodecID codec;
    };
    // MPEG-1 in an MPEG stream is the default; the other formats override it.
    SKind kind{"mpeg", AV_CODEC_ID_MPEG1VIDEO};
    if (movieFormat == MovieFormat::Avi) kind = {"avi", AV_CODEC_ID_MSMPEG4V3};
    if (movieFormat == MovieFormat::AviWithMpeg4) kind = {"avi", AV_CODEC_ID_MPEG4};
    if (movieFormat == MovieFormat::Matroska) kind = {"matroska", AV_CODEC_ID_MPEG1VIDEO};
    Writer w;
    if (avformat_alloc_output_context2(&w.format, nullptr, kind.container, path.c_str()) < 0) return false;
    const AVCodec* encoder = avcodec_find_encoder(kind.codec);
    if (!encoder) return false;
    w.pictures.stream = avformat_new_stream(w.format, nullptr);
    w.pictures.codec = avcodec_alloc_context3(encoder);
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    if (!w.pictures.stream || !w.pictures.codec || !w.frame || !w.packet) return false;
    AVCodecContext* c = w.pictures.codec;
    c->width = static_cast<int>(width);
    c->height = static_cast<int>(height);
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, framesPerSecond};
    c->framerate = AVRational{framesPerSecond, 1};
    // Every picture is a keyframe, and with no B-frames pictures are not reordered.
    c->gop_size = 1;
    c->max_b_frames = 0;
    c->bit_rate = 2000000;
    // Encoding runs on a single thread.
    c->thread_count = 1;
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, encoder, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(w.pictures.stream->codecpar, c) < 0) return false;
    w.pictures.stream->time_base = c->time_base;
    // Zero channels is refused before EncodeSound would divide by it.
    if (sound && (sound->channels == 0 || !AddSound(w, *sound))) return false;
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    // Set only after the open succeeds, so the destructor closes exactly what was opened.
    w.opened = true;
    if (avformat_write_header(w.format, nullptr) < 0) return false;

    w.frame->format = AV_PIX_FMT_YUV420P;
    w.frame->width = static_cast<int>(width);
    w.frame->height = static_cast<int>(height);
    if (av_frame_get_buffer(w.frame, 0) < 0) return false;
    int64_t soundNext = 0;
    for (size_t i = 0; i < colors.size(); ++i) {
        // The sound up to the end of this picture goes beside it.
        if (sound && !EncodeSound(w, *sound, soundNext,
                                  static_cast<int64_t>(i + 1) * sound->rate / static_cast<uint32_t>(framesPerSecond)))
            return false;
        // The encoder may still reference the last buffer, so a writable one is obtained before
        // filling it again.
        if (av_frame_make_writable(w.frame) < 0) return false;
        FillRows(w.frame, 0, width, height, colors[i]);
        // The lower half is painted over the full-frame colour.
        if (lowerColor) FillRows(w.frame, height / 2, width, height, *lowerColor);
        // The picture's index is its timestamp in the 1/fps time base.
        w.frame->pts = static_cast<int64_t>(i);
        if (!w.Encode(w.pictures, w.frame)) return false;
    }
    // The remaining sound goes first; a null frame then flushes the sound encoder.
    if (sound && (!EncodeSound(w, *sound, soundNext, INT64_MAX) || !w.Encode(w.sound, nullptr))) return false;
    // A null frame flushes the pictures' encoder before the trailer.
    if (!w.Encode(w.pictures, nullptr)) return false;
    return av_write_trailer(w.format) == 0;
}

}  // namespace

// The same writer with no sound track.
bool WriteSolidColorMovie(const std::string& path, MovieFormat format, uint32_t width, uint32_t height,
                          const std::vector<uint32_t>& colors, int framesPerSecond,
                          std::optional<uint32_t> lowerColor) {
    return WriteMovie(path, format, width, height, colors, framesPerSecond, lowerColor, nullptr);
}

// The same writer with a sound track and no lower colour.
bool WriteSolidColorMovieWithSound(const std::string& path, MovieFormat format, uint32_t width, uint32_t height,
                                   const std::vector<uint32_t>& colors, int framesPerSecond, const MovieSound& sound) {
    return WriteMovie(path, format, width, height, colors, framesPerSecond, std::nullopt, &sound);
}

}  // namespace testsupport
