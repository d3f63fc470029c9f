#pragma once
// What every element of an effect script shares (particle systems, meshes, lights): a start
// delay, a path of timed positions, and the time-event tables that drive values over time.
//
//     starttime 0.25
//     timeeventposition 0 MOVING_TYPE_DIRECT 0 0 0  1 MOVING_TYPE_BEZIER_CURVE 0 0 100 0 0 50
//     timeeventalpha 0 1  0.5 0.25  1 0
//
// A position entry is a time, a type word and x y z; a Bezier entry adds the control point as
// an offset from its own position. A time-event key lists (time, value) pairs, times rising.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/d3d8/D3DX8Math.h"

class CTextFileLoader;

// A 32-bit ARGB colour.
using DWORDCOLOR = uint32_t;

template <typename T>
struct STimeKey {
    float time = 0.0f;
    T value{};
};
using TTimeKeyList = std::vector<STimeKey<float>>;
using TTimeKeyColorList = std::vector<STimeKey<DWORDCOLOR>>;

enum EMovingType : int32_t {
    MOVING_TYPE_DIRECT = 0,
    MOVING_TYPE_BEZIER_CURVE = 1,
};

struct SPositionKey {
    float time = 0.0f;  // seconds of element time
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    int32_t movingType = MOVING_TYPE_DIRECT;
    D3DXVECTOR3 controlPoint{0.0f, 0.0f, 0.0f};  // offset from position; 0 for direct keys
};
using TPositionKeyList = std::vector<SPositionKey>;

// Reads the key of the loader's current group as (time, value) pairs; an odd last value is
// left out. False, with the table untouched, when the key is missing.
bool ReadTimeKeyList(const CTextFileLoader& loader, std::string_view key, TTimeKeyList& table);
// The table's value at the time: 0 for an empty table, the first or last value outside the
// keys, a key's own value at its time, else the linear blend of the two keys around it.
float BlendTimeKeys(float time, const TTimeKeyList& table);

class CEffectElementBase {
public:
    CEffectElementBase() = default;
    virtual ~CEffectElementBase() = default;
    CEffectElementBase(const CEffectElementBase&) = delete;
    CEffectElementBase& operator=(const CEffectElementBase&) = delete;

    // No start delay and no path, then the kind's defaults.
    void Clear();
    // Reads the shared keys of the loader's current group, then the kind's own keys. False
    // when a position entry is cut short or has an unknown type word, or a required key of the
    // kind is missing; what was read before stays.
    bool LoadScript(CTextFileLoader& loader);

    float GetStartTime() const { return m_startTime; }
    // The element's origin at its local time: (0, 0, 0) without keys; the first or last
    // position outside the keys; else along the segment, straight or on the curve its first
    // key names.
    void GetPosition(float time, D3DXVECTOR3& position) const;
    const TPositionKeyList& GetPositionKeys() const { return m_positionKeys; }
    bool IsData() const { return OnIsData(); }

protected:
    virtual void OnClear() = 0;
    virtual bool OnIsData() const = 0;
    virtual bool OnLoadScript(CTextFileLoader& loader) = 0;

private:
    bool ReadPositionKeys(const CTextFileLoader& loader);

    float m_startTime = 0.0f;
    TPositionKeyList m_positionKeys;
};
