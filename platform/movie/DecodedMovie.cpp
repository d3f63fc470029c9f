// Movies decoded by FFmpeg: the video stream only, converted to 32-bit pixels at the movie's
// size. FFmpeg reads the bytes through the file it is given (its own input, no protocol), and
// only the two containers and picture codecs of the logo movie are allowed. The decoder runs on
// the calling thread; FFmpeg's own log is silent (failures are told through the error texts).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/movie/Movie.h"

namespace movie {

namespace {

// Larger pictures are refused rather than allocated.
constexpr int kMaxSide = 8192;
constexpr int kReadBufferSize = 32768;

// What the logo movie comes in: MPEG program streams and AVI files, MPEG-1 pictures and MS
// MPEG-4 v3 pictures (FFmpeg's decoder "msmpeg4").
constexpr char kContainers[] = "mpeg,avi";
constexpr char kDecoders[] = "mpeg1video,msmpeg4";
constexpr AVCodecID kPictureCodecs[] = {AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MSMPEG4V3};

bool IsPictureCodec(AVCodecID id) {
    for (AVCodecID allowed : kPictureCodecs)
        if (id == allowed) return true;
    return false;
}

// The file FFmpeg reads through: a position of our own over reads at an offset.
class FileInput {
public:
    explicit FileInput(os::File file) : m_file(std::move(file)) {
        if (!m_file.GetSize(m_size)) m_size = 0;
    }

    static int Read(void* opaque, uint8_t* bytes, int count) {
        auto* input = static_cast<FileInput*>(opaque);
        size_t done = 0;
        if (count <= 0 || !input->m_file.ReadSome(bytes, static_cast<size_t>(count), input->m_position, done))
            return AVERROR(EIO);
        if (done == 0) return AVERROR_EOF;
        input->m_position += done;
        return static_cast<int>(done);
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* input = static_cast<FileInput*>(opaque);
        const auto size = static_cast<int64_t>(input->m_size);
        switch (whence & ~AVSEEK_FORCE) {
            case AVSEEK_SIZE:
                return size;
            case SEEK_SET:
                break;
            case SEEK_CUR:
                offset += static_cast<int64_t>(input->m_position);
                break;
            case SEEK_END:
                offset += size;
                break;
            default:
                return AVERROR(EINVAL);
        }
        if (offset < 0) return AVERROR(EINVAL);
        input->m_position = static_cast<uint64_t>(offset);
        return offset;
    }

private:
    os::File m_file;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
};

class DecodedMovie final : public IMovie {
public:
    explicit DecodedMovie(os::File file) : m_input(std::move(file)) {}
    ~DecodedMovie() override {
        sws_freeContext(m_scale);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
        if (m_io) av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }

    bool Open(Container container, std::string& error) {
        const AVInputFormat* format = nullptr;
        if (container == Container::MpegProgramStream)
            format = av_find_input_format("mpeg");
        else if (container == Container::Avi)
            format = av_find_input_format("avi");
        if (container != Container::Probe && !format) {
            error = "the decoder does not read this container";
            return false;
        }
        auto* buffer = static_cast<uint8_t*>(av_malloc(kReadBufferSize));
        if (buffer)
            m_io = avio_alloc_context(buffer, kReadBufferSize, 0, &m_input, FileInput::Read, nullptr, FileInput::Seek);
        if (!m_io) av_free(buffer);
        m_format = m_io ? avformat_alloc_context() : nullptr;
        if (!m_format) {
            error = "out of memory";
            return false;
        }
        m_format->pb = m_io;
        m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // A probe finds only what the list allows; no protocol is ever opened (the bytes come
        // from the file), and the stream probe opens no other decoder.
        AVDictionary* options = nullptr;
        av_dict_set(&options, "format_whitelist", kContainers, 0);
        av_dict_set(&options, "protocol_whitelist", "none", 0);
        av_dict_set(&options, "codec_whitelist", kDecoders, 0);
        const int opened = avformat_open_input(&m_format, nullptr, format, &options);
        av_dict_free(&options);
        if (opened < 0) {
            error = "the file cannot be read as a movie";
            return false;
        }
        if (avformat_find_stream_info(m_format, nullptr) < 0) {
            error = "the movie's streams cannot be read";
            return false;
        }
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodecID codecId = m_stream < 0 ? AV_CODEC_ID_NONE : m_format->streams[m_stream]->codecpar->codec_id;
        const AVCodec* decoder = IsPictureCodec(codecId) ? avcodec_find_decoder(codecId) : nullptr;
        if (!decoder) {
            error = "the movie holds no picture stream the decoder reads";
            return false;
        }
        m_codec = avcodec_alloc_context3(decoder);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_codec || !m_frame || !m_packet) {
            error = "out of memory";
            return false;
        }
        const AVStream* stream = m_format->streams[m_stream];
        if (avcodec_parameters_to_context(m_codec, stream->codecpar) < 0) {
            error = "the picture stream's parameters cannot be used";
            return false;
        }
        m_codec->thread_count = 1;  // no decoding threads
        if (avcodec_open2(m_codec, decoder, nullptr) < 0) {
            error = "the picture decoder cannot start";
            return false;
        }
        if (m_codec->width <= 0 || m_codec->height <= 0 || m_codec->width > kMaxSide || m_codec->height > kMaxSide) {
            error = "the movie's picture size cannot be shown";
            return false;
        }
        m_width = static_cast<uint32_t>(m_codec->width);
        m_height = static_cast<uint32_t>(m_codec->height);
        m_timeBase = stream->time_base;
        m_startTime = stream->start_time;
        m_pixels.resize(static_cast<size_t>(m_width) * m_height * 4);
        return true;
    }

    uint32_t GetWidth() const override { return m_width; }
    uint32_t GetHeight() const override { return m_height; }

    bool ReadPicture(Picture& picture) override {
        while (!m_ended) {
            const int received = avcodec_receive_frame(m_codec, m_frame);
            if (received == 0) {
                const bool converted = Convert(picture);
                av_frame_unref(m_frame);
                if (converted) return true;
                continue;
            }
            if (received != AVERROR(EAGAIN)) {
                m_ended = true;  // the end, or a decoder that cannot go on
                break;
            }
            if (!SendNextPacket()) m_ended = true;
        }
        return false;
    }

private:
    // The next packet of the picture stream to the decoder, or the end of the stream once the
    // file has none left. False when neither can be sent.
    bool SendNextPacket() {
        if (m_draining) return false;
        while (av_read_frame(m_format, m_packet) >= 0) {
            if (m_packet->stream_index != m_stream) {
                av_packet_unref(m_packet);
                continue;
            }
            const int sent = avcodec_send_packet(m_codec, m_packet);
            av_packet_unref(m_packet);
            // A damaged packet is skipped; the decoder goes on with the next one.
            if (sent == 0 || sent == AVERROR_INVALIDDATA) return true;
            return false;
        }
        m_draining = true;
        return avcodec_send_packet(m_codec, nullptr) == 0;
    }

    bool Convert(Picture& picture) {
        if (m_frame->width <= 0 || m_frame->height <= 0 || m_frame->format < 0) return false;
        m_scale =
            sws_getCachedContext(m_scale, m_frame->width, m_frame->height, static_cast<AVPixelFormat>(m_frame->format),
                                 static_cast<int>(m_width), static_cast<int>(m_height), AV_PIX_FMT_BGR0, SWS_BILINEAR,
                                 nullptr, nullptr, nullptr);
        if (!m_scale) return false;
        uint8_t* planes[4] = {m_pixels.data(), nullptr, nullptr, nullptr};
        int pitches[4] = {static_cast<int>(m_width * 4), 0, 0, 0};
        if (sws_scale(m_scale, m_frame->data, m_frame->linesize, 0, m_frame->height, planes, pitches) <= 0)
            return false;

        // A picture without a time of its own (the last ones out of some streams) comes one
        // picture's duration after the one before.
        int64_t stamp = m_frame->best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE || (m_hasStamp && stamp <= m_lastStamp)) {
            stamp = m_hasStamp ? m_lastStamp + PictureDuration() : 0;
            if (m_startTime != AV_NOPTS_VALUE && !m_hasStamp) stamp = m_startTime;
        }
        m_lastStamp = stamp;
        m_hasStamp = true;
        if (m_startTime != AV_NOPTS_VALUE) stamp -= m_startTime;
        const int64_t milliseconds = stamp > 0 ? av_rescale_q(stamp, m_timeBase, AVRational{1, 1000}) : 0;
        picture.pixels = m_pixels.data();
        picture.width = m_width;
        picture.height = m_height;
        picture.pitch = m_width * 4;
        picture.time = milliseconds > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(milliseconds);
        return true;
    }

    // One picture's duration in the stream's time base, from the picture or the frame rate.
    int64_t PictureDuration() const {
        if (m_frame->pkt_duration > 0) return m_frame->pkt_duration;
        const AVRational rate = m_format->streams[m_stream]->avg_frame_rate;
        if (rate.num > 0 && rate.den > 0) return av_rescale_q(1, AVRational{rate.den, rate.num}, m_timeBase);
        return 0;
    }

    FileInput m_input;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwsContext* m_scale = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    int m_stream = -1;
    AVRational m_timeBase{1, 1};
    int64_t m_startTime = AV_NOPTS_VALUE;
    int64_t m_lastStamp = 0;
    bool m_hasStamp = false;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::vector<uint8_t> m_pixels;
    bool m_draining = false;
    bool m_ended = false;
};

}  // namespace

std::unique_ptr<IMovie> OpenDecodedMovie(os::File file, Container container, std::string& error) {
    av_log_set_level(AV_LOG_QUIET);
    auto movie = std::make_unique<DecodedMovie>(std::move(file));
    if (!movie->Open(container, error)) return nullptr;
    return movie;
}

bool CanDecodeMovies() { return true; }

}  // namespace movie
