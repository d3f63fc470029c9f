// The map's text files as a map load reads them. The first byte picks the file the rest is (its
// value modulo 3: 0 "Setting.txt", 1 "MapProperty.txt", 2 "AreaProperty.txt" of every sector);
// the other two are good ones of a 2 x 2 map with a one-texture set and no sector grids. The
// map is then loaded, walked one sector and asked about its ground.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/ResourceManager.h"
#include "engine/base/fuzz/QuietLog.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "tests/support/PackedFiles.h"
#include "world/map/MapManager.h"
#include "world/map/MapOutdoor.h"
#include "world/map/Terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    if (size < 1) return 0;
    static CResourceManager* resources = [] {
        auto* manager = new CResourceManager;
        manager->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        return manager;
    }();
    (void)resources;
    const std::string fuzzed(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string files[3] = {
        "ScriptType MapSetting\r\nViewRadius 128\r\nCellScale 200\r\nHeightScale 0.5\r\nMapSize 2 2\r\n"
        "TextureSet test.txt\r\nEnvironment day.msenv\r\n",
        "ScriptType MapProperty\r\nMapType Outdoor\r\n",
        "ScriptType AreaProperty\r\nAreaName \"meadow\"\r\n",
    };
    files[data[0] % 3] = fuzzed;
    testsupport::PackedFiles::TEntries entries = {
        {"map_fuzz/setting.txt", files[0]},
        {"map_fuzz/mapproperty.txt", files[1]},
        {"textureset/test.txt", "TextureSet\r\nTextureCount 1\r\nTexture001 \"textureset/a.dds\" 4 4 0 0 1 0 0\r\n"},
    };
    for (const char* sector : {"000000", "000001", "001000", "001001"})
        entries.emplace_back(std::string("map_fuzz/") + sector + "/areaproperty.txt", files[2]);
    testsupport::PackedFiles packs(entries);
    if (!packs.IsReady()) return 0;
    {
        CMapManager manager;
        manager.CreateMap();
        if (manager.LoadMap("map_fuzz", 100.0f, 100.0f, 0.0f)) {
            manager.UpdateMap(30000.0f, -30000.0f, 0.0f);
            for (int32_t step = -1; step <= 6; ++step) {
                const int32_t x = step * 12800 + step, y = 51200 - step * 12799;
                manager.GetTerrainHeight(static_cast<float>(x), static_cast<float>(y));
                int32_t water = 0;
                manager.GetWaterHeight(x, y, &water);
                D3DXVECTOR3 normal;
                manager.GetNormal(x, y, &normal);
                manager.isAttrOn(x, y, 1);
                manager.GetShadowMapColor(static_cast<float>(x), static_cast<float>(-y));
            }
        }
    }
    CTerrain::DestroyPool();
    CGraphicImageInstance::DestroySystem();
    return 0;
}
