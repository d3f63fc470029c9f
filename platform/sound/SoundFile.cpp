// Files through the caller's callbacks, memory the layer hands out, and the last error.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/ByteReader.h"
#include "platform/sound/SoundLocal.h"

namespace sound {
namespace {

// LastError returns a pointer into this string, so the next SetLastError may change or invalidate
// text a caller still holds.
std::string g_lastError;
// Held by value; each CallbackSource copies the table when it opens, so a later SetFileCallbacks
// does not affect files already open.
FileCallbacks g_callbacks;

}  // namespace

namespace detail {

void SetLastError(std::string text) { g_lastError = std::move(text); }

// The text is written and flushed before it is moved into the last error, since it is gone after
// the move.
void ReportError(std::string text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    SetLastError(std::move(text));
}

// The count is cut to the bytes left: with a size of 10, offset 8 and count 5 copy 2 bytes; offset
// 10 copies none.
size_t MemorySource::ReadAt(uint64_t offset, void* destination, size_t count) {
    if (offset >= m_size) return 0;
    const size_t copied = static_cast<size_t>(std::min<uint64_t>(count, m_size - offset));
    if (copied > 0) std::memcpy(destination, m_data + offset, copied);
    return copied;
}

std::unique_ptr<CallbackSource> CallbackSource::Open(const char* name) {
    // A local copy, so all four callbacks are checked against the same table the source then
    // keeps.
    const FileCallbacks callbacks = g_callbacks;
    if (!callbacks.open || !callbacks.close || !callbacks.seek || !callbacks.read) {
        SetLastError(std::string("no file callbacks are set [") + (name ? name : "") + "]");
        return nullptr;
    }
    uint32_t handle = 0;
    if (!name || !callbacks.open(name, &handle)) {
        SetLastError(std::string("cannot open the sound file [") + (name ? name : "") + "]");
        return nullptr;
    }
    // Positions travel as signed 32-bit offsets, so a file must stay below 2 GiB.
    const uint32_t size = callbacks.seek(handle, 0, 2);
    // Seeking to the end gives the size; the file must then seek back to 0, which the first read
    // relies on.
    if (size > static_cast<uint32_t>(INT32_MAX) || callbacks.seek(handle, 0, 0) != 0) {
        callbacks.close(handle);
        SetLastError(std::string("cannot seek in the sound file [") + name + "]");
        return nullptr;
    }
    return std::unique_ptr<CallbackSource>(new CallbackSource(callbacks, handle, size));
}

CallbackSource::~CallbackSource() { m_callbacks.close(m_handle); }

size_t CallbackSource::ReadAt(uint64_t offset, void* destination, size_t count) {
    if (offset >= m_size || count == 0) return 0;
    const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(count, m_size - offset));
    // Sequential reads skip the seek because m_position follows each read; the cast to int32_t
    // holds because Open refused sizes above INT32_MAX.
    if (!m_positionKnown || offset != m_position) {
        if (m_callbacks.seek(m_handle, static_cast<int32_t>(offset), 0) != offset) {
            m_positionKnown = false;
            return 0;
        }
        m_position = static_cast<uint32_t>(offset);
        m_positionKnown = true;
    }
    const uint32_t got = m_callbacks.read(m_handle, destination, wanted);
    if (got > wanted) {
        // A callback that claims more than was asked is not believed.
        m_positionKnown = false;
        return 0;
    }
    // Only the bytes actually returned move the position, so a short read keeps it in step with
    // the callback's own position.
    m_position += got;
    return got;
}

}  // namespace detail

void SetFileCallbacks(const FileCallbacks& callbacks) { g_callbacks = callbacks; }

const char* LastError() { return g_lastError.c_str(); }

void* ReadWholeFile(const char* name, bool withSize, uint32_t* size) {
    if (size) *size = 0;
    const std::unique_ptr<detail::CallbackSource> file = detail::CallbackSource::Open(name);
    if (!file) return nullptr;
    const uint64_t fileSize = file->Size();
    if (fileSize > kMaxFileBytes) {
        detail::SetLastError("the sound file is larger than " + std::to_string(kMaxFileBytes) + " bytes [" + name +
                             "]");
        return nullptr;
    }
    const size_t prefix = withSize ? 4 : 0;
    // At least one byte, so an empty file without a prefix still gets a non-null block to return.
    auto* memory = static_cast<uint8_t*>(std::malloc(std::max<size_t>(1, prefix + fileSize)));
    if (!memory) {
        detail::SetLastError(std::string("out of memory reading the sound file [") + name + "]");
        return nullptr;
    }
    if (!file->ReadExact(0, memory + prefix, fileSize)) {
        std::free(memory);
        detail::SetLastError(std::string("the sound file ends before its size [") + name + "]");
        return nullptr;
    }
    // The size word is written only after the whole file has been read in behind it.
    if (withSize) StoreLE32(memory, static_cast<uint32_t>(fileSize));
    if (size) *size = static_cast<uint32_t>(fileSize);
    return memory;
}

void FreeMemory(void* memory) { std::free(memory); }

}  // namespace sound
