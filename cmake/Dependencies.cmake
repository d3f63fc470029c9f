# Every library the build uses, found once here; the folders link the imported targets.

list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

find_package(PkgConfig REQUIRED)

# Engine base: pack and session ciphers, digests (also the verifier's), LZO compression.
find_package(CryptoPP REQUIRED)
pkg_check_modules(LZO2 REQUIRED IMPORTED_TARGET lzo2)

# Window, GL context and message boxes.
find_package(SDL2 REQUIRED)
# BMP, JPEG, TGA and PNG decoding for the texture loader (and the test image writer).
find_package(DevIL REQUIRED)
# Screenshots.
find_package(JPEG REQUIRED)
# Fonts.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# The logo movie, when FFmpeg's libraries are there; without them every movie "cannot be opened".
pkg_check_modules(FFMPEG IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
# Sound: OpenAL Soft mixes; libsndfile decodes ADPCM WAV and MPEG layer 3.
find_package(OpenAL REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
# The glTF converter for sample assets, over Debian's tinygltf (a shared library there).
find_package(TinyGLTF REQUIRED)

if(TORVA2_TESTS)
  find_package(GTest REQUIRED)
endif()
# The benchmarks are built when Google Benchmark is there; they are not tests.
find_package(benchmark QUIET)
