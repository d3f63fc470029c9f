/*
 * Plays a stream of interleaved 16-bit frames on the shared digital driver. Open creates the feed,
 * Queue hands samples over in pieces no larger than sound::kMaxFeedFrames, and GetPlayedFrames
 * tells how far playback has got.
 */
#include "engine/sound/SoundFeed.h"

#include <algorithm>

#include "engine/base/Log.h"

bool CSoundFeed::Open(uint32_t rate, uint32_t channels) {
    // Opening again closes the feed held before.
    Close();
    m_feed = sound::GetSystem().OpenFeed(ms_driver, rate, channels);
    if (!m_feed) {
        TraceError("CSoundFeed::Open: %s [%u, %u]", sound::LastError(), rate, channels);
        return false;
    }
    m_channels = channels;
    return true;
}

void CSoundFeed::Close() {
    if (m_feed) sound::GetSystem().CloseFeed(m_feed);
    m_feed = {};
}

bool CSoundFeed::Queue(const int16_t* samples, uint64_t frames) {
    while (frames > 0) {
        // Example: 2.5 times the limit is queued as two full pieces followed by one half piece.
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(frames, sound::kMaxFeedFrames));
        if (!sound::GetSystem().QueueFeed(m_feed, samples, piece)) {
            TraceError("CSoundFeed::Queue: %s [%u]", sound::LastError(), piece);
            // Stops at the first refused piece; the pieces before it stay queued.
            return false;
        }
        // Samples are interleaved, so 100 stereo frames advance the pointer by 200 samples.
        samples += static_cast<size_t>(piece) * m_channels;
        frames -= piece;
    }
    return true;
}

void CSoundFeed::Start() { sound::GetSystem().StartFeed(m_feed); }

uint64_t CSoundFeed::GetPlayedFrames() { return sound::GetSystem().GetFeedPlayedFrames(m_feed); }
