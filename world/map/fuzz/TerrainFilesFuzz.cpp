// The readers of a sector's files. The first byte picks the file (0 height.raw, 1 tile.raw,
// 2 attr.atr, 3 water.wtr, 4 shadowmap.raw; its value modulo 5) and the map's height scale (its
// value divided by 5, modulo 3: 0.5, 3e38 or -1); the rest is the file. What a
// reader accepts is then used as a map uses it: normals, tile counts, patches with their water
// (after heights or water), and the queries.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/base/fuzz/QuietLog.h"
#include "world/map/Terrain.h"

namespace {

class FuzzedTerrain : public CTerrain {
public:
    using CTerrain::RAW_CountTiles;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    if (size < 1) return 0;
    const std::span<const uint8_t> file(data + 1, size - 1);
    auto terrain = std::make_unique<FuzzedTerrain>();
    terrain->SetSectorCoordinate(1, 2);
    const float heightScales[] = {0.5f, 3e38f, -1.0f};
    terrain->CopyMapSettings(128, heightScales[(data[0] / 5) % 3]);
    bool accepted = false;
    bool shapesPatches = false;
    switch (data[0] % 5) {
        case 0:
            accepted = shapesPatches = terrain->ReadHeightMap(file, "height.raw");
            if (accepted) terrain->CalculateNormals();
            break;
        case 1:
            accepted = terrain->ReadTileMap(file, "tile.raw");
            if (accepted) terrain->RAW_CountTiles();
            break;
        case 2:
            accepted = terrain->ReadAttrMap(file, "attr.atr");
            break;
        case 3:
            accepted = shapesPatches = terrain->ReadWaterMap(file, "water.wtr");
            break;
        default:
            accepted = terrain->ReadShadowMap(file, "shadowmap.raw");
            break;
    }
    if (!accepted) return 0;

    // Software tiling (the default without a map manager) builds patches without a device.
    if (shapesPatches) terrain->CalculateAllPatches();
    for (int32_t step = -3; step <= 131; step += 7) {
        const int32_t x = 25600 + step * 200 + step, y = 51200 + step * 199;
        terrain->GetHeight(x, y);
        D3DXVECTOR3 normal;
        terrain->GetNormal(x, y, &normal);
        int32_t height = 0;
        terrain->GetWaterHeight(static_cast<uint16_t>(step), static_cast<uint16_t>(step * 3), &height);
        terrain->isAttrOn(step * 2, step, static_cast<uint8_t>(step));
        terrain->GetShadowMapColor(step * 200.5f, step * 190.25f);
        terrain->GetPatchTileCount(step / 2, static_cast<uint32_t>(step));
    }
    return 0;
}
