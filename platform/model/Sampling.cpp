// Sampling a track's keys at a local clock.
#include <algorithm>

#include "platform/model/ModelRuntime.h"

namespace gr::runtime {
namespace {

// The key pair around the time and how far between them it lies; false when the time is outside
// the keys (the nearest key is then `index`).
template <class Key>
bool FindSpan(const std::vector<Key>& keys, float time, size_t& index, float& fraction) {
    // The first key after the time; among keys at the same time the last one counts.
    const auto next =
        std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& key) { return t < key.time; });
    if (next == keys.begin()) {
        index = 0;
        return false;
    }
    if (next == keys.end()) {
        index = keys.size() - 1;
        return false;
    }
    index = static_cast<size_t>(next - keys.begin()) - 1;
    // Key times never decrease and keys[index].time <= time < next->time, so the span is not empty.
    fraction = (time - keys[index].time) / (next->time - keys[index].time);
    return true;
}

}  // namespace

D3DXVECTOR3 SampleVectorKeys(const std::vector<VectorKey>& keys, float time, const D3DXVECTOR3& fallback) {
    if (keys.empty()) return fallback;
    size_t index = 0;
    float fraction = 0.0f;
    if (!FindSpan(keys, time, index, fraction)) return keys[index].value;
    D3DXVECTOR3 value;
    D3DXVec3Lerp(&value, &keys[index].value, &keys[index + 1].value, fraction);
    return value;
}

D3DXQUATERNION SampleQuaternionKeys(const std::vector<QuaternionKey>& keys, float time,
                                    const D3DXQUATERNION& fallback) {
    if (keys.empty()) return fallback;
    size_t index = 0;
    float fraction = 0.0f;
    if (!FindSpan(keys, time, index, fraction)) return keys[index].value;
    D3DXQUATERNION value;
    D3DXQuaternionSlerp(&value, &keys[index].value, &keys[index + 1].value, fraction);  // the shorter arc
    return value;
}

}  // namespace gr::runtime
