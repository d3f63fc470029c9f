// Movies decoded by FFmpeg: the video stream converted to 32-bit pixels at the movie's size, and
// the best audio stream converted to 16-bit samples. FFmpeg reads the bytes through the file it
// is given (its own input, no protocol), and only the two containers and the codecs of the logo
// movie are allowed. The decoder runs on the calling thread; FFmpeg's own log is silent
// (failures are told through the error texts). The libraries are loaded at the first movie
// (FFmpegLibrary.h); when they cannot be, the movie cannot be opened and the error says why.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/movie/FFmpegLibrary.h"
#include "platform/movie/Movie.h"

namespace movie {

namespace {

// Larger pictures are refused rather than allocated.
constexpr int kMaxSide = 8192;
constexpr int kReadBufferSize = 32768;

// What the logo movie comes in: MPEG program streams and AVI files, MPEG-1 pictures and MS
// MPEG-4 v3 pictures (FFmpeg's decoder "msmpeg4"), MPEG audio or PCM sound.
constexpr char kContainers[] = "mpeg,avi";
constexpr char kDecoders[] = "mpeg1video,msmpeg4,mp1,mp1float,mp2,mp2float,mp3,mp3float,pcm_s16le,pcm_u8";
constexpr AVCodecID kPictureCodecs[] = {AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MSMPEG4V3};
constexpr AVCodecID kSoundCodecs[] = {AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3, AV_CODEC_ID_PCM_S16LE,
                                      AV_CODEC_ID_PCM_U8};
constexpr int kMinSoundRate = 1000;
constexpr int kMaxSoundRate = 192000;
// Reading ahead for the sound stops when this many picture packets wait: a file whose sound
// lies far behind its pictures then plays with gaps rather than filling memory.
constexpr size_t kMaxWaitingPictures = 512;
// Sound decoded and not taken is dropped beyond this (seconds), and so is a start this late.
constexpr int64_t kMaxSoundSeconds = 30;

template <size_t N>
bool IsAllowed(const AVCodecID (&allowed)[N], AVCodecID id) {
    return std::find(std::begin(allowed), std::end(allowed), id) != std::end(allowed);
}

int16_t ToSample16(const uint8_t* bytes, AVSampleFormat format) {
    switch (format) {
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_U8P:
            return static_cast<int16_t>((bytes[0] - 128) * 256);
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P: {
            int16_t value = 0;
            std::memcpy(&value, bytes, sizeof value);
            return value;
        }
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P: {
            int32_t value = 0;
            std::memcpy(&value, bytes, sizeof value);
            return static_cast<int16_t>(value >> 16);
        }
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP: {
            float value = 0.0f;
            std::memcpy(&value, bytes, sizeof value);
            if (!(value > -1.0f)) return -32768;  // also not a number
            return value >= 1.0f ? int16_t{32767} : static_cast<int16_t>(value * 32767.0f);
        }
        default:
            return 0;
    }
}

bool IsConvertible(AVSampleFormat format) {
    switch (format) {
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_U8P:
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P:
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P:
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP:
            return true;
        default:
            return false;
    }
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
    DecodedMovie(const FFmpeg& ff, os::File file) : m_ff(ff), m_input(std::move(file)) {}
    ~DecodedMovie() override {
        for (AVPacket*& waiting : m_waitingPictures) m_ff.av_packet_free(&waiting);
        m_ff.sws_freeContext(m_scale);
        m_ff.av_frame_free(&m_frame);
        m_ff.av_frame_free(&m_soundFrame);
        m_ff.av_packet_free(&m_packet);
        m_ff.avcodec_free_context(&m_codec);
        m_ff.avcodec_free_context(&m_soundCodec);
        m_ff.avformat_close_input(&m_format);
        if (m_io) m_ff.av_freep(&m_io->buffer);
        m_ff.avio_context_free(&m_io);
    }

    bool Open(Container container, std::string& error) {
        const AVInputFormat* format = nullptr;
        if (container == Container::MpegProgramStream)
            format = m_ff.av_find_input_format("mpeg");
        else if (container == Container::Avi)
            format = m_ff.av_find_input_format("avi");
        if (container != Container::Probe && !format) {
            error = "the decoder does not read this container";
            return false;
        }
        auto* buffer = static_cast<uint8_t*>(m_ff.av_malloc(kReadBufferSize));
        if (buffer)
            m_io = m_ff.avio_alloc_context(buffer, kReadBufferSize, 0, &m_input, FileInput::Read, nullptr,
                                           FileInput::Seek);
        if (!m_io) m_ff.av_free(buffer);
        m_format = m_io ? m_ff.avformat_alloc_context() : nullptr;
        if (!m_format) {
            error = "out of memory";
            return false;
        }
        m_format->pb = m_io;
        m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // A probe finds only what the list allows; no protocol is ever opened (the bytes come
        // from the file), and the stream probe opens no other decoder.
        AVDictionary* options = nullptr;
        m_ff.av_dict_set(&options, "format_whitelist", kContainers, 0);
        m_ff.av_dict_set(&options, "protocol_whitelist", "none", 0);
        m_ff.av_dict_set(&options, "codec_whitelist", kDecoders, 0);
        const int opened = m_ff.avformat_open_input(&m_format, nullptr, format, &options);
        m_ff.av_dict_free(&options);
        if (opened < 0) {
            error = "the file cannot be read as a movie";
            return false;
        }
        if (m_ff.avformat_find_stream_info(m_format, nullptr) < 0) {
            error = "the movie's streams cannot be read";
            return false;
        }
        m_stream = m_ff.av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodecID codecId = m_stream < 0 ? AV_CODEC_ID_NONE : m_format->streams[m_stream]->codecpar->codec_id;
        const AVCodec* decoder = IsAllowed(kPictureCodecs, codecId) ? m_ff.avcodec_find_decoder(codecId) : nullptr;
        if (!decoder) {
            error = "the movie holds no picture stream the decoder reads";
            return false;
        }
        m_codec = m_ff.avcodec_alloc_context3(decoder);
        m_frame = m_ff.av_frame_alloc();
        m_packet = m_ff.av_packet_alloc();
        if (!m_codec || !m_frame || !m_packet) {
            error = "out of memory";
            return false;
        }
        const AVStream* stream = m_format->streams[m_stream];
        if (m_ff.avcodec_parameters_to_context(m_codec, stream->codecpar) < 0) {
            error = "the picture stream's parameters cannot be used";
            return false;
        }
        m_codec->thread_count = 1;  // no decoding threads
        if (m_ff.avcodec_open2(m_codec, decoder, nullptr) < 0) {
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
        OpenSound();
        return true;
    }

    SoundFormat GetSoundFormat() const override { return m_soundFormat; }
    std::string GetSoundError() const override { return m_soundError; }

    bool ReadSound(std::vector<int16_t>& samples, uint32_t until) override {
        if (m_soundFormat.rate == 0) return false;
        const uint64_t wanted = static_cast<uint64_t>(until) * m_soundFormat.rate / 1000;
        while (!m_soundEnded && m_soundFrames < wanted && m_waitingPictures.size() < kMaxWaitingPictures) {
            if (!ReadPacket()) FinishSound();
        }
        samples.insert(samples.end(), m_sound.begin(), m_sound.end());
        m_sound.clear();
        return !m_soundEnded;
    }

    uint32_t GetWidth() const override { return m_width; }
    uint32_t GetHeight() const override { return m_height; }

    bool ReadPicture(Picture& picture) override {
        while (!m_ended) {
            const int received = m_ff.avcodec_receive_frame(m_codec, m_frame);
            if (received == 0) {
                const bool converted = Convert(picture);
                m_ff.av_frame_unref(m_frame);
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
    // The best audio stream, when the movie has one: a sound that cannot be played leaves the
    // movie silent, with the reason kept.
    void OpenSound() {
        m_soundStream = m_ff.av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, m_stream, nullptr, 0);
        if (m_soundStream < 0) return;
        const AVCodecParameters* parameters = m_format->streams[m_soundStream]->codecpar;
        const AVCodec* decoder =
            IsAllowed(kSoundCodecs, parameters->codec_id) ? m_ff.avcodec_find_decoder(parameters->codec_id) : nullptr;
        if (!decoder) {
            m_soundError = "the movie's sound is of a kind the decoder does not read";
            return;
        }
        m_soundCodec = m_ff.avcodec_alloc_context3(decoder);
        m_soundFrame = m_ff.av_frame_alloc();
        if (!m_soundCodec || !m_soundFrame || m_ff.avcodec_parameters_to_context(m_soundCodec, parameters) < 0) {
            m_soundError = "out of memory";
            return;
        }
        m_soundCodec->thread_count = 1;
        if (m_ff.avcodec_open2(m_soundCodec, decoder, nullptr) < 0) {
            m_soundError = "the sound decoder cannot start";
            return;
        }
        const int channels = m_soundCodec->ch_layout.nb_channels;
        const int rate = m_soundCodec->sample_rate;
        if (channels < 1 || channels > 2 || rate < kMinSoundRate || rate > kMaxSoundRate) {
            m_soundError =
                "the movie's sound has " + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz";
            return;
        }
        m_soundFormat = {static_cast<uint32_t>(rate), static_cast<uint32_t>(channels)};
        m_soundTimeBase = m_format->streams[m_soundStream]->time_base;
    }

    // The next packet of the picture stream to the decoder, or the end of the stream once the
    // file has none left. False when neither can be sent.
    bool SendNextPacket() {
        if (m_draining) return false;
        while (m_waitingPictures.empty() && ReadPacket()) {
        }
        if (m_waitingPictures.empty()) {
            FinishSound();
            m_draining = true;
            return m_ff.avcodec_send_packet(m_codec, nullptr) == 0;
        }
        AVPacket* packet = m_waitingPictures.front();
        m_waitingPictures.pop_front();
        const int sent = m_ff.avcodec_send_packet(m_codec, packet);
        m_ff.av_packet_free(&packet);
        // A damaged packet is skipped; the decoder goes on with the next one.
        return sent == 0 || sent == AVERROR_INVALIDDATA;
    }

    // One packet of the file: a picture's waits for the picture decoder, a sound's is decoded at
    // once. False at the end of the file.
    bool ReadPacket() {
        if (m_fileEnded) return false;
        if (m_ff.av_read_frame(m_format, m_packet) < 0) {
            m_fileEnded = true;
            return false;
        }
        if (m_packet->stream_index == m_stream) {
            AVPacket* waiting = m_ff.av_packet_clone(m_packet);
            if (waiting) m_waitingPictures.push_back(waiting);
        } else if (m_packet->stream_index == m_soundStream && m_soundFormat.rate != 0 && !m_soundEnded) {
            const int sent = m_ff.avcodec_send_packet(m_soundCodec, m_packet);
            if (sent == 0 || sent == AVERROR_INVALIDDATA)
                ReceiveSound();
            else
                EndSound("the movie's sound cannot be decoded");
        }
        m_ff.av_packet_unref(m_packet);
        return true;
    }

    // The rest of the sound out of its decoder, once the file has no more.
    void FinishSound() {
        if (m_soundFormat.rate == 0 || m_soundEnded) return;
        if (m_ff.avcodec_send_packet(m_soundCodec, nullptr) == 0) ReceiveSound();
        m_soundEnded = true;
    }

    void EndSound(const char* reason) {
        m_soundEnded = true;
        m_soundError = reason;
    }

    void ReceiveSound() {
        while (!m_soundEnded && m_ff.avcodec_receive_frame(m_soundCodec, m_soundFrame) == 0) {
            AppendSound();
            m_ff.av_frame_unref(m_soundFrame);
        }
    }

    // The frame's samples as 16-bit, after silence up to its time when the sound starts late
    // (or without what comes before the movie's start when early). A frame in another format
    // than the sound's is left out.
    void AppendSound() {
        const AVFrame* frame = m_soundFrame;
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const uint32_t channels = m_soundFormat.channels;
        if (frame->nb_samples <= 0 || frame->sample_rate != static_cast<int>(m_soundFormat.rate) ||
            frame->ch_layout.nb_channels != static_cast<int>(channels) || !IsConvertible(format))
            return;
        const int64_t limit = kMaxSoundSeconds * m_soundFormat.rate;
        if (!m_soundStarted) {
            m_soundStarted = true;
            const int64_t offset = SoundStartOffset(frame->best_effort_timestamp);
            if (offset > 0) {
                m_sound.assign(static_cast<size_t>(std::min(offset, limit)) * channels, 0);
                m_soundFrames = std::min(offset, limit);
            } else {
                m_skipFrames = std::min(-offset, limit);
            }
        }
        if (static_cast<int64_t>(m_sound.size() / channels) + frame->nb_samples > limit) {
            EndSound("the movie's sound runs too far ahead of its pictures");
            return;
        }
        const bool planar = m_ff.av_sample_fmt_is_planar(format) != 0;
        const size_t bytes = static_cast<size_t>(m_ff.av_get_bytes_per_sample(format));
        for (int i = 0; i < frame->nb_samples; ++i) {
            if (m_skipFrames > 0) {
                --m_skipFrames;
                continue;
            }
            for (uint32_t c = 0; c < channels; ++c) {
                const uint8_t* sample = planar
                                            ? frame->extended_data[c] + static_cast<size_t>(i) * bytes
                                            : frame->extended_data[0] + (static_cast<size_t>(i) * channels + c) * bytes;
                m_sound.push_back(ToSample16(sample, format));
            }
            ++m_soundFrames;
        }
    }

    // Frames from the movie's start (its picture stream's first time) to the sound's first.
    int64_t SoundStartOffset(int64_t stamp) const {
        if (stamp == AV_NOPTS_VALUE) return 0;
        const AVRational perFrame{1, static_cast<int>(m_soundFormat.rate)};
        const int64_t start = m_ff.av_rescale_q(stamp, m_soundTimeBase, perFrame);
        const int64_t movieStart =
            m_startTime == AV_NOPTS_VALUE ? 0 : m_ff.av_rescale_q(m_startTime, m_timeBase, perFrame);
        return start - movieStart;
    }

    bool Convert(Picture& picture) {
        if (m_frame->width <= 0 || m_frame->height <= 0 || m_frame->format < 0) return false;
        m_scale = m_ff.sws_getCachedContext(m_scale, m_frame->width, m_frame->height,
                                            static_cast<AVPixelFormat>(m_frame->format), static_cast<int>(m_width),
                                            static_cast<int>(m_height), AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr,
                                            nullptr);
        if (!m_scale) return false;
        uint8_t* planes[4] = {m_pixels.data(), nullptr, nullptr, nullptr};
        int pitches[4] = {static_cast<int>(m_width * 4), 0, 0, 0};
        if (m_ff.sws_scale(m_scale, m_frame->data, m_frame->linesize, 0, m_frame->height, planes, pitches) <= 0)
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
        const int64_t milliseconds = stamp > 0 ? m_ff.av_rescale_q(stamp, m_timeBase, AVRational{1, 1000}) : 0;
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
        if (rate.num > 0 && rate.den > 0) return m_ff.av_rescale_q(1, AVRational{rate.den, rate.num}, m_timeBase);
        return 0;
    }

    const FFmpeg& m_ff;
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
    bool m_fileEnded = false;
    std::deque<AVPacket*> m_waitingPictures;

    int m_soundStream = -1;
    AVCodecContext* m_soundCodec = nullptr;
    AVFrame* m_soundFrame = nullptr;
    AVRational m_soundTimeBase{1, 1};
    SoundFormat m_soundFormat;
    std::string m_soundError;
    std::vector<int16_t> m_sound;  // decoded, not taken yet
    uint64_t m_soundFrames = 0;    // decoded since the start, silence before it included
    int64_t m_skipFrames = 0;
    bool m_soundStarted = false;
    bool m_soundEnded = false;
};

}  // namespace

std::unique_ptr<IMovie> OpenDecodedMovie(os::File file, Container container, std::string& error) {
    const FFmpeg* ff = LoadFFmpeg(error);
    if (!ff) return nullptr;
    ff->av_log_set_level(AV_LOG_QUIET);
    auto movie = std::make_unique<DecodedMovie>(*ff, std::move(file));
    if (!movie->Open(container, error)) return nullptr;
    return movie;
}

bool CanDecodeMovies() {
    std::string error;
    return LoadFFmpeg(error) != nullptr;
}

}  // namespace movie
