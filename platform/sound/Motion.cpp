// The motion of 3D samples along their velocity, and the checks of what feeds are given.
#include <cmath>

#include "platform/sound/SoundLocal.h"

namespace sound::detail {

// One non-finite component stops the motion on all three axes. The time is recorded so that
// Advance measures from this change.
void Motion::SetVelocity(float x, float y, float z, uint32_t now) {
    const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
    velocity[0] = finite ? x : 0.0f;
    velocity[1] = finite ? y : 0.0f;
    velocity[2] = finite ? z : 0.0f;
    movedAt = now;
}

// The unsigned difference stays right across the wrap of the millisecond clock: from 0xFFFFFFF0 to
// 0x10 it is 32. The velocity counts per millisecond.
bool Motion::Advance(uint32_t now) {
    const float elapsed = static_cast<float>(now - movedAt);
    // The time is updated even when nothing moves, so a later velocity does not move the sample
    // across the time it stood still.
    movedAt = now;
    if (!IsMoving() || elapsed == 0.0f) return false;
    for (int axis = 0; axis < 3; ++axis) position[axis] += velocity[axis] * elapsed;
    return true;
}

// The range given in the message is the one kMinRate and kMaxRate have to match.
bool CheckFeedFormat(uint32_t rate, uint32_t channels) {
    if (rate < kMinRate || rate > kMaxRate || (channels != 1 && channels != 2)) {
        SetLastError("a feed plays 1 or 2 channels at 1000 to 192000 Hz [" + std::to_string(rate) + ", " +
                     std::to_string(channels) + "]");
        return false;
    }
    return true;
}

// A piece is refused when it is null, empty or too long, or when kMaxFeedPieces pieces are already
// waiting to be played.
bool CheckFeedPiece(const int16_t* samples, uint32_t frames, size_t piecesWaiting) {
    if (!samples || frames == 0 || frames > kMaxFeedFrames) {
        SetLastError("a feed takes 1 to " + std::to_string(kMaxFeedFrames) + " frames at once [" +
                     std::to_string(frames) + "]");
        return false;
    }
    if (piecesWaiting >= kMaxFeedPieces) {
        SetLastError("the feed has " + std::to_string(piecesWaiting) + " pieces waiting to be heard");
        return false;
    }
    return true;
}

}  // namespace sound::detail
