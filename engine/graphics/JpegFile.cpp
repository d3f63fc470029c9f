/*
 * Writes RGB screenshots as JPEG through libjpeg, using its own destination manager and an error
 * handler that jumps back instead of exiting. WriteJPEGFile checks the input, allocates the output
 * buffer, opens the file and fills in the destination callbacks. Compress then runs the library,
 * which calls StartDestination once, FlushFullBuffer each time the buffer fills, and
 * FinishDestination at the end. Any library error, including a failed write raised from a
 * callback, lands back at the setjmp in Compress, and the caller then removes the partial file.
 */
#include "engine/graphics/JpegFile.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>
// The library's header needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "engine/base/Log.h"
#include "platform/os/File.h"

namespace {

// Each flush writes a full buffer in one write of this many bytes.
constexpr size_t kBufferSize = 32768;

// The library's destination, followed by what our callbacks need.
struct SDestination {
    // Must stay the first member: the library only holds &manager, and DestinationOf casts that
    // pointer back to the whole struct.
    jpeg_destination_mgr manager;
    os::File* file;  // null: compress only
    JOCTET* buffer;
};

struct SErrorHandler {
    // First member for the same reason: LeaveOnError casts info->err back to SErrorHandler to
    // reach the jump.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

SDestination* DestinationOf(j_compress_ptr info) { return reinterpret_cast<SDestination*>(info->dest); }

// A compressor error ends the compression (never the process): back to Compress.
[[noreturn]] void LeaveOnError(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    TraceError("WriteJPEGFile: %s", message);
    // The jump target lives in the frame of Compress, so this is only valid while Compress is
    // running.
    std::longjmp(reinterpret_cast<SErrorHandler*>(info->err)->jump, 1);
}

void StartDestination(j_compress_ptr info) {
    SDestination* destination = DestinationOf(info);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = kBufferSize;
}

boolean FlushFullBuffer(j_compress_ptr info) {
    SDestination* destination = DestinationOf(info);
    if (destination->file && !destination->file->Write(destination->buffer, kBufferSize)) {
        // ERREXIT calls error_exit, which is LeaveOnError, so this line does not return.
        ERREXIT(info, JERR_FILE_WRITE);
    }
    // The buffer is handed back empty, and returning TRUE tells the library that space is free
    // again.
    StartDestination(info);
    return TRUE;
}

void FinishDestination(j_compress_ptr info) {
    SDestination* destination = DestinationOf(info);
    // For example, with 1000 bytes still free at the end, 31768 bytes are written.
    const size_t used = kBufferSize - destination->manager.free_in_buffer;
    if (destination->file && used > 0 && !destination->file->Write(destination->buffer, used)) {
        ERREXIT(info, JERR_FILE_WRITE);
    }
}

// Kept free of objects with destructors: a compressor error jumps back into it.
bool Compress(const uint8_t* pixels, int32_t width, int32_t height, int32_t quality, SDestination* destination) {
    jpeg_compress_struct info{};
    SErrorHandler errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = LeaveOnError;
    // setjmp returns nonzero only when LeaveOnError jumps back; destroying then frees whatever the
    // library had allocated.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.dest = &destination->manager;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults are set after the colour space is chosen, because jpeg_set_defaults reads
    // in_color_space.
    jpeg_set_defaults(&info);
    // TRUE keeps the quantization tables within baseline limits.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, FALSE);
    const size_t stride = static_cast<size_t>(width) * 3;
    for (int32_t row = 0; row < height; ++row) {
        // The library takes non-const rows but only reads them. Each row starts at row x width x 3
        // bytes.
        JSAMPROW line = const_cast<JSAMPROW>(pixels + static_cast<size_t>(row) * stride);
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

int WriteJPEGFile(const uint8_t* pixels, int32_t width, int32_t height, int32_t quality, const char* fileName) {
    if (!pixels || width <= 0 || height <= 0) {
        TraceError("WriteJPEGFile: no image [%dx%d]", width, height);
        return 0;
    }
    // Allocated with nothrow, so running out of memory is logged and returns 0 instead of
    // throwing.
    std::unique_ptr<JOCTET[]> buffer(new (std::nothrow) JOCTET[kBufferSize]);
    if (!buffer) {
        TraceError("WriteJPEGFile: out of memory");
        return 0;
    }
    os::File file;
    if (fileName && !file.Open(fileName, os::FileAccess::ReadWrite, os::FileCreation::CreateAlways)) return 0;

    SDestination destination{};
    destination.manager.init_destination = StartDestination;
    destination.manager.empty_output_buffer = FlushFullBuffer;
    destination.manager.term_destination = FinishDestination;
    // A null file pointer makes both flush callbacks skip writing, so the image is only
    // compressed.
    destination.file = fileName ? &file : nullptr;
    destination.buffer = buffer.get();
    const bool written = Compress(pixels, width, height, quality, &destination);
    // Closed before the partial file is removed.
    file.Close();
    if (!written && fileName) os::RemoveFile(fileName);
    return written ? 1 : 0;
}
