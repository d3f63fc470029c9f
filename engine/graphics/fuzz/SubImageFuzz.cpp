// ".sub" files of the packs: the pairs, the sheet path, and the load of a sub-image registered
// as "ui\fuzz.sub" (so a file naming itself, directly or through other sub-images, is met).
// No pack is open: every other file is missing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/Hash.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/fuzz/QuietLog.h"
#include "engine/graphics/GraphicSubImage.h"

namespace {

class FuzzedSubImage : public CGraphicSubImage {
public:
    explicit FuzzedSubImage(const char* name) : CGraphicSubImage(name) {}
    bool Load(const uint8_t* data, size_t size) { return OnLoad(static_cast<uint32_t>(size), data); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    CGraphicSubImage::SFile file;
    if (CGraphicSubImage::ParseFile(static_cast<uint32_t>(size), data, &file)) {
        std::string path;
        if (CGraphicSubImage::MakeImagePath("ui\\game\\fuzz.sub", file, &path) &&
            path.size() >= CGraphicSubImage::MAX_IMAGE_PATH)
            __builtin_trap();
    }

    CResourceManager manager;
    manager.RegisterResourceFactory("sub", [](const char* name) { return new CGraphicSubImage(name); });
    manager.RegisterResourceFactory("tga", [](const char* name) { return new CGraphicImage(name); });
    const char* name = "ui\\fuzz.sub";
    auto* sub = static_cast<FuzzedSubImage*>(
        manager.InsertResourcePointer(GetCRC32(name, std::char_traits<char>::length(name)), new FuzzedSubImage(name)));
    sub->AddReferenceOnly();
    if (sub->Load(data, size)) {
        (void)sub->IsEmpty();
        (void)sub->GetWidth();
    }
    sub->Clear();
    manager.__DestroyDeletingResourceMap();
    return 0;
}
