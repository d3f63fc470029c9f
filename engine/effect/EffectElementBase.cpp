/*
 * Holds what all effect elements share: reading time-key tables and the position path from a
 * loader's current group, and evaluating both at a time. LoadScript reads the start time, then the
 * path, and runs the kind's OnLoadScript only if the path parsed. Clear resets the shared fields
 * before OnClear. BlendTimeKeys and GetPosition both clamp outside the key range, find the segment
 * with the time-key search helpers and interpolate within it.
 */
#include "engine/effect/EffectElementBase.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/NumberText.h"
#include "engine/base/TextFileLoader.h"
#include "engine/effect/TimeKeySearch.h"

namespace {

float ToFloat(const std::string& text) { return static_cast<float>(StringToDouble(text)); }

// The caller must leave first + 2 in range; ReadPositionKeys does so by checking an entry's full
// token count first.
D3DXVECTOR3 ToVector(const CTokenVector& values, size_t first) {
    return {ToFloat(values[first]), ToFloat(values[first + 1]), ToFloat(values[first + 2])};
}

// Tokens of one entry, time and type word included.
constexpr size_t kDirectEntryTokens = 5;
// A time, a type word, three position values and three control-point values.
constexpr size_t kBezierEntryTokens = 8;

}  // namespace

// Pairs come from integer division, so 7 tokens give 3 keys and drop the seventh; key times are
// stored in file order without being checked.
bool ReadTimeKeyList(const CTextFileLoader& loader, std::string_view key, TTimeKeyList& table) {
    const CTokenVector* values = nullptr;
    if (!loader.FindKeyValues(key, &values)) return false;
    table.resize(values->size() / 2);
    for (size_t i = 0; i < table.size(); ++i) {
        table[i].time = ToFloat((*values)[2 * i]);
        table[i].value = ToFloat((*values)[2 * i + 1]);
    }
    return true;
}

float BlendTimeKeys(float time, const TTimeKeyList& table) {
    if (table.empty()) return 0.0f;
    if (table.size() == 1 || time < table.front().time) return table.front().value;
    if (time > table.back().time) return table.back().value;

    const size_t first = FirstKeyNotBefore(table, time);
    // A key at exactly this time returns its own value rather than a blend.
    if (first < FirstKeyAfter(table, time)) return table[first].value;
    // The guards hold only for tables written with falling times.
    if (first == 0) return table.front().value;
    if (first >= table.size()) return table.back().value;

    const float t0 = table[first - 1].time;
    const float a = table[first - 1].value;
    const float t1 = table[first].time;
    const float b = table[first].value;
    // With keys (0, 1) and (0.5, 0.25) at time 0.25: 0.25 + 0.75 * 0.25 / 0.5 = 0.625, since the
    // weight on a is the share of the segment still left before t1.
    return b + (a - b) * (t1 - time) / (t1 - t0);
}

void CEffectElementBase::Clear() {
    m_startTime = 0.0f;
    // A pooled element is reused for another script, which need not have a path of its own.
    m_positionKeys.clear();
    OnClear();
}

bool CEffectElementBase::LoadScript(CTextFileLoader& loader) {
    loader.ReadKeyFloat("starttime", m_startTime);
    // A path that fails stops loading before the kind's own keys; the start time already read
    // stays.
    if (!ReadPositionKeys(loader)) return false;
    return OnLoadScript(loader);
}

bool CEffectElementBase::ReadPositionKeys(const CTextFileLoader& loader) {
    const CTokenVector* values = nullptr;
    // A missing key is not an error and keeps the current path; only Clear empties it between
    // scripts.
    if (!loader.FindKeyValues("timeeventposition", &values)) return true;

    m_positionKeys.clear();
    for (size_t i = 0; i < values->size();) {
        const size_t left = values->size() - i;
        // Starting at 2 means a lone trailing time token goes straight to the cut-short error,
        // without a type word being read.
        size_t needed = 2;
        SPositionKey key;
        if (left >= needed) {
            const std::string& type = (*values)[i + 1];
            if (type == "MOVING_TYPE_DIRECT") {
                needed = kDirectEntryTokens;
                key.movingType = MOVING_TYPE_DIRECT;
            } else if (type == "MOVING_TYPE_BEZIER_CURVE") {
                needed = kBezierEntryTokens;
                key.movingType = MOVING_TYPE_BEZIER_CURVE;
            } else {
                TraceError("CEffectElementBase::LoadScript: unknown moving type [%s] in timeeventposition of %s",
                           type.c_str(), loader.GetFileName().c_str());
                return false;
            }
        }
        // For example, "0 MOVING_TYPE_DIRECT 0 0" leaves 4 tokens where 5 are needed; entries
        // pushed before it stay.
        if (left < needed) {
            TraceError("CEffectElementBase::LoadScript: timeeventposition of %s ends inside an entry (%zu values)",
                       loader.GetFileName().c_str(), values->size());
            return false;
        }
        key.time = ToFloat((*values)[i]);
        key.position = ToVector(*values, i + 2);
        if (key.movingType == MOVING_TYPE_BEZIER_CURVE) key.controlPoint = ToVector(*values, i + 5);
        m_positionKeys.push_back(key);
        // Stepping by each entry's own size lets direct and Bezier entries mix in one list.
        i += needed;
    }
    return true;
}

void CEffectElementBase::GetPosition(float time, D3DXVECTOR3& position) const {
    const TPositionKeyList& keys = m_positionKeys;
    if (keys.empty()) {
        position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return;
    }
    if (keys.size() == 1 || time < keys.front().time) {
        position = keys.front().position;
        return;
    }
    if (time > keys.back().time) {
        position = keys.back().position;
        return;
    }
    const size_t next = FirstKeyNotBefore(keys, time);
    if (next == 0 || next >= keys.size()) {
        position = next == 0 ? keys.front().position : keys.back().position;
        return;
    }

    const SPositionKey& k0 = keys[next - 1];
    const SPositionKey& k1 = keys[next];
    // The segment's shape comes from its earlier key, and the quadratic curve's middle point is
    // that key's position plus its offset.
    if (k0.movingType == MOVING_TYPE_BEZIER_CURVE) {
        const float s = (time - k0.time) / (k1.time - k0.time);
        const float m = 1.0f - s;
        const D3DXVECTOR3 control = k0.position + k0.controlPoint;
        position = k0.position * (m * m) + control * (2.0f * m * s) + k1.position * (s * s);
    } else {
        // w is the share of the segment still ahead: keys at 0 and 2 with time 0.5 give w = 0.75,
        // so three quarters of k0's position.
        const float w = std::fabs(k1.time - time) / std::fabs(k1.time - k0.time);
        position = k0.position * w + k1.position * (1.0f - w);
    }
}
