#pragma once
// The protocol targets' input after their selector byte: chunks of one length byte and that many
// bytes (the last one may be cut short), each handed to feed(bytes, count) as if one read of the
// socket had delivered it.
#include <cstddef>
#include <cstdint>

template <class Feed>
void ForEachChunk(const uint8_t* data, size_t size, size_t at, Feed feed) {
    while (at < size) {
        const size_t length = data[at++];
        const size_t count = length < size - at ? length : size - at;
        feed(data + at, count);
        at += count;
    }
}
