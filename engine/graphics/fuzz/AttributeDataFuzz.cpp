// The attribute file reader (".mdatr" of the packs): the input is the file. Data that loads is
// also placed and asked for heights and picking points, as a map object would.
#include <cstddef>
#include <cstdint>

#include "engine/base/fuzz/QuietLog.h"
#include "engine/graphics/AttributeInstance.h"

namespace {

class FuzzedAttributeData : public CAttributeData {
public:
    FuzzedAttributeData() : CAttributeData("fuzz.mdatr") {}
    bool Load(const uint8_t* data, size_t size) { return OnLoad(static_cast<uint32_t>(size), data); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    FuzzedAttributeData attributes;
    // The first reference loads the file (here none, so empty data); the input comes after.
    attributes.AddReference();
    if (!attributes.Load(data, size)) {
        attributes.Release();
        return 0;
    }

    CAttributeInstance instance;
    instance.SetAttributeData(&attributes);
    D3DXMATRIX placing;
    D3DXMatrixTranslation(&placing, 100.0f, 200.0f, 0.0f);
    instance.TransformHeightData(placing);
    float height = -1e6f;
    instance.GetHeight(100.0f, -200.0f, &height);
    float x = 0.0f, y = 0.0f;
    instance.GetPickingPoint(D3DXVECTOR3(100.0f, 200.0f, 1000.0f), D3DXVECTOR3(0.1f, 0.0f, -1.0f), &x, &y);
    instance.Clear();
    attributes.Release();
    return 0;
}
