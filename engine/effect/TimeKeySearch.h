#pragma once
// Bisection over keys with a `time` member, kept in file order (times expected to rise). Plain
// loops rather than the standard searches: keys from data may fall or hold NaN, and these stay
// within the range whatever the order.
#include <cstddef>

// The first key whose time is not earlier than the time.
template <typename TKeys>
size_t FirstKeyNotBefore(const TKeys& keys, float time) {
    size_t low = 0;
    size_t high = keys.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (keys[middle].time < time)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The first key whose time is later than the time.
template <typename TKeys>
size_t FirstKeyAfter(const TKeys& keys, float time) {
    size_t low = 0;
    size_t high = keys.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (time < keys[middle].time)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}
