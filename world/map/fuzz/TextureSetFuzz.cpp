// The texture-set file: the input is the file, served from a pack beside two tile images (one
// a real image, one text) that its lines may name.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/ResourceManager.h"
#include "engine/base/fuzz/QuietLog.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "tests/support/PackedFiles.h"
#include "world/map/TextureSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    static CResourceManager* resources = [] {
        auto* manager = new CResourceManager;
        manager->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        return manager;
    }();
    (void)resources;
    testsupport::PackedFiles files({
        {"textureset/test.txt", std::string(reinterpret_cast<const char*>(data), size)},
        {"textureset/a.dds", "DDS not really"},
        {"textureset/b.txt", "text"},
    });
    if (!files.IsReady()) return 0;
    {
        CTextureSet set;
        if (set.Load("textureset/test.txt", 1.0f / 3200.0f)) {
            for (uint32_t i = 0; i <= set.GetTextureCount(); ++i) set.GetTexture(i).GetD3DTexture();
        }
    }
    // The set gave its image instances back; the pool keeps them only until here.
    CGraphicImageInstance::DestroySystem();
    return 0;
}
