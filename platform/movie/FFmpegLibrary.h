#pragma once
// FFmpeg's libraries, loaded at the first movie rather than at the program's start: they and
// what they pull in are about a hundred shared libraries, which the dynamic linker would
// otherwise map and relocate before the first picture of every start. Only the functions the
// movie reader calls are looked up.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace movie {

// X(library, function) for every function used, library one of avutil, swscale, avcodec,
// avformat.
#define TORVA2_FFMPEG_FUNCTIONS(X)            \
    X(avutil, av_dict_free)                   \
    X(avutil, av_dict_set)                    \
    X(avutil, av_frame_alloc)                 \
    X(avutil, av_frame_free)                  \
    X(avutil, av_frame_unref)                 \
    X(avutil, av_free)                        \
    X(avutil, av_freep)                       \
    X(avutil, av_get_bytes_per_sample)        \
    X(avutil, av_log_set_level)               \
    X(avutil, av_malloc)                      \
    X(avutil, av_rescale_q)                   \
    X(avutil, av_sample_fmt_is_planar)        \
    X(swscale, sws_freeContext)               \
    X(swscale, sws_getCachedContext)          \
    X(swscale, sws_scale)                     \
    X(avcodec, av_packet_alloc)               \
    X(avcodec, av_packet_clone)               \
    X(avcodec, av_packet_free)                \
    X(avcodec, av_packet_unref)               \
    X(avcodec, avcodec_alloc_context3)        \
    X(avcodec, avcodec_find_decoder)          \
    X(avcodec, avcodec_free_context)          \
    X(avcodec, avcodec_open2)                 \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_receive_frame)         \
    X(avcodec, avcodec_send_packet)           \
    X(avformat, av_find_best_stream)          \
    X(avformat, av_find_input_format)         \
    X(avformat, av_read_frame)                \
    X(avformat, avformat_alloc_context)       \
    X(avformat, avformat_close_input)         \
    X(avformat, avformat_find_stream_info)    \
    X(avformat, avformat_open_input)          \
    X(avformat, avio_alloc_context)           \
    X(avformat, avio_context_free)

// The looked-up functions, each with the type its header declares.
struct FFmpeg {
#define TORVA2_FFMPEG_POINTER(library, function) decltype(&::function) function = nullptr;
    TORVA2_FFMPEG_FUNCTIONS(TORVA2_FFMPEG_POINTER)
#undef TORVA2_FFMPEG_POINTER
};

// The libraries of the major versions the program was built against, loaded once for the whole
// program (the first call decides); null with the reason in error when one of them or one of
// the functions is not there.
const FFmpeg* LoadFFmpeg(std::string& error);

}  // namespace movie
