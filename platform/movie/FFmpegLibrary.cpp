/*
 * Loads the four FFmpeg shared libraries by the sonames of the major versions built against, then
 * fills one FFmpeg table with every listed function. Load runs once, in a static initializer
 * inside LoadFFmpeg, so all callers share the same table or the same saved error. Each library is
 * opened only after the one before it succeeded.
 */
#include "platform/movie/FFmpegLibrary.h"

#include <dlfcn.h>

namespace movie {

namespace {

// With major version N, (avutil, N) becomes "libavutil.so.N".
#define TORVA2_FFMPEG_SONAME(name, major) "lib" #name ".so." AV_STRINGIFY(major)
constexpr const char* kAvutil = TORVA2_FFMPEG_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kSwscale = TORVA2_FFMPEG_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR);
constexpr const char* kAvcodec = TORVA2_FFMPEG_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvformat = TORVA2_FFMPEG_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR);
#undef TORVA2_FFMPEG_SONAME

struct Loaded {
    FFmpeg functions;
    bool ok = false;
    std::string error;
};

// The handles stay open for the program's life: decoded movies may be alive until its end.
Loaded Load() {
    Loaded loaded;
    void* avutil = dlopen(kAvutil, RTLD_NOW | RTLD_LOCAL);
    void* swscale = avutil ? dlopen(kSwscale, RTLD_NOW | RTLD_LOCAL) : nullptr;
    void* avcodec = swscale ? dlopen(kAvcodec, RTLD_NOW | RTLD_LOCAL) : nullptr;
    void* avformat = avcodec ? dlopen(kAvformat, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!avformat) {
        // dlerror describes the dlopen that just failed, ending the chain.
        const char* reason = dlerror();
        loaded.error = std::string("the movie decoder's libraries cannot be loaded (") + (reason ? reason : "") + ")";
        return loaded;
    }
// The first missing function ends the lookup with ok false, so a partly filled table is never
// handed out.
#define TORVA2_FFMPEG_LOOKUP(library, function)                                                     \
    loaded.functions.function = reinterpret_cast<decltype(&::function)>(dlsym(library, #function)); \
    if (!loaded.functions.function) {                                                               \
        loaded.error = "the movie decoder's libraries lack " #function;                             \
        return loaded;                                                                              \
    }
    TORVA2_FFMPEG_FUNCTIONS(TORVA2_FFMPEG_LOOKUP)
#undef TORVA2_FFMPEG_LOOKUP
    loaded.ok = true;
    return loaded;
}

}  // namespace

const FFmpeg* LoadFFmpeg(std::string& error) {
    // The result is kept, even a failure, so loading is never retried.
    static const Loaded loaded = Load();
    if (!loaded.ok) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.functions;
}

}  // namespace movie
