#include "tests/support/MovieWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace testsupport {

namespace {

// Everything one writing needs, freed whatever happens.
struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVStream* stream = nullptr;
    bool opened = false;
    ~Writer() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (opened) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends a picture (or null for the end) and writes every packet that comes out.
    bool Encode(AVFrame* picture) {
        if (avcodec_send_frame(codec, picture) < 0) return false;
        for (;;) {
            const int received = avcodec_receive_packet(codec, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
            if (received < 0) return false;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }
};

uint8_t Clamp(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// The picture's planes in one colour from the row on (studio-range BT.601, what the decoder's
// conversion assumes).
void FillRows(AVFrame* frame, uint32_t firstRow, uint32_t width, uint32_t height, uint32_t color) {
    const int r = static_cast<int>(color >> 16 & 0xFF), g = static_cast<int>(color >> 8 & 0xFF),
              b = static_cast<int>(color & 0xFF);
    const uint8_t y = Clamp(16 + ((66 * r + 129 * g + 25 * b + 128) >> 8));
    const uint8_t u = Clamp(128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8));
    const uint8_t v = Clamp(128 + ((112 * r - 94 * g - 18 * b + 128) >> 8));
    for (uint32_t row = firstRow; row < height; ++row)
        for (uint32_t column = 0; column < width; ++column)
            frame->data[0][row * static_cast<uint32_t>(frame->linesize[0]) + column] = y;
    for (uint32_t row = firstRow / 2; row < height / 2; ++row)
        for (uint32_t column = 0; column < width / 2; ++column) {
            frame->data[1][row * static_cast<uint32_t>(frame->linesize[1]) + column] = u;
            frame->data[2][row * static_cast<uint32_t>(frame->linesize[2]) + column] = v;
        }
}

}  // namespace

bool WriteSolidColorMovie(const std::string& path, MovieFormat movieFormat, uint32_t width, uint32_t height,
                          const std::vector<uint32_t>& colors, int framesPerSecond,
                          std::optional<uint32_t> lowerColor) {
    av_log_set_level(AV_LOG_QUIET);
    struct SKind {
        const char* container;
        AVCodecID codec;
    };
    SKind kind{"mpeg", AV_CODEC_ID_MPEG1VIDEO};
    if (movieFormat == MovieFormat::Avi) kind = {"avi", AV_CODEC_ID_MSMPEG4V3};
    if (movieFormat == MovieFormat::AviWithMpeg4) kind = {"avi", AV_CODEC_ID_MPEG4};
    if (movieFormat == MovieFormat::Matroska) kind = {"matroska", AV_CODEC_ID_MPEG1VIDEO};
    Writer w;
    if (avformat_alloc_output_context2(&w.format, nullptr, kind.container, path.c_str()) < 0) return false;
    const AVCodec* encoder = avcodec_find_encoder(kind.codec);
    if (!encoder) return false;
    w.stream = avformat_new_stream(w.format, nullptr);
    w.codec = avcodec_alloc_context3(encoder);
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    if (!w.stream || !w.codec || !w.frame || !w.packet) return false;
    w.codec->width = static_cast<int>(width);
    w.codec->height = static_cast<int>(height);
    w.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    w.codec->time_base = AVRational{1, framesPerSecond};
    w.codec->framerate = AVRational{framesPerSecond, 1};
    w.codec->gop_size = 1;
    w.codec->max_b_frames = 0;
    w.codec->bit_rate = 2000000;
    w.codec->thread_count = 1;
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.codec, encoder, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(w.stream->codecpar, w.codec) < 0) return false;
    w.stream->time_base = w.codec->time_base;
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    w.opened = true;
    if (avformat_write_header(w.format, nullptr) < 0) return false;

    w.frame->format = AV_PIX_FMT_YUV420P;
    w.frame->width = static_cast<int>(width);
    w.frame->height = static_cast<int>(height);
    if (av_frame_get_buffer(w.frame, 0) < 0) return false;
    for (size_t i = 0; i < colors.size(); ++i) {
        if (av_frame_make_writable(w.frame) < 0) return false;
        FillRows(w.frame, 0, width, height, colors[i]);
        if (lowerColor) FillRows(w.frame, height / 2, width, height, *lowerColor);
        w.frame->pts = static_cast<int64_t>(i);
        if (!w.Encode(w.frame)) return false;
    }
    if (!w.Encode(nullptr)) return false;
    return av_write_trailer(w.format) == 0;
}

}  // namespace testsupport
