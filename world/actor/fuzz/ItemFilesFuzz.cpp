// The readers of the item files. The first byte picks the file (its value modulo 4: 0
// "item_list.txt", 1 "item_proto", 2 "itemdesc.txt", 3 "item_scale.txt"); the rest is the file,
// served from a pack beside two icons the table's fallbacks may find. What loads is then asked
// for as the game asks: lookups round every item and its range, icons, scales and accessors.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/LZObject.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/fuzz/QuietLog.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/model/GraphicThing.h"
#include "tests/support/FuzzSupport.h"
#include "tests/support/PackedFiles.h"
#include "world/actor/ItemManager.h"

namespace {

const char* const kFileNames[] = {"locale/fuzz/item_list.txt", "locale/fuzz/item_proto", "locale/fuzz/itemdesc.txt",
                                  "locale/fuzz/item_scale.txt"};

// Resources named by one input are made for that input alone, so runs do not pile them up.
struct Resources {
    Resources() {
        manager.RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        manager.RegisterResourceFactory("tga", [](const char* name) { return new CGraphicImage(name); });
    }
    ~Resources() { manager.__DestroyResourceMap(); }
    CResourceManager manager;
};

void Use(CItemManager& items) {
    for (uint32_t probe = 0; probe < 64000; probe += 1000) {
        for (uint32_t vnum : {probe, probe + 1, probe + 999, 0xFFFFFFFFu - probe}) {
            CItemData* item = nullptr;
            if (!items.GetItemDataPointer(vnum, &item)) continue;
            items.SelectItemData(vnum);
            item->GetIconImage();
            item->GetName();
            item->GetUseTypeString();
            for (uint8_t i = 0; i < 8; ++i) {
                item->GetValue(i);
                item->GetSocket(i);
                SItemTable::SItemLimit limit;
                item->GetLimit(i, &limit);
                SItemTable::SItemApply apply;
                item->GetApply(i, &apply);
            }
            CItemData::SScale scale;
            for (uint32_t index = 0; index <= 11; ++index) item->GetItemScale(index, scale);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    static CLZO* lzo = new CLZO;
    (void)lzo;
    if (size < 1) return 0;
    const int reader = data[0] % 4;
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    if (reader == 1) {
        // The block begins after the header of either form; huge real sizes only slow the run.
        for (size_t at : {size_t{20}, size_t{12}}) {
            if (file.size() > at)
                testsupport::FoldLZObjectRealSize(reinterpret_cast<uint8_t*>(file.data() + at), file.size() - at);
        }
    }
    testsupport::PackedFiles packs(
        {{kFileNames[reader], file}, {"icon/item/00010.tga", "icon"}, {"icon/item/27995.tga", "icon"}});
    if (!packs.IsReady()) return 0;
    Resources resources;
    {
        CItemManager items;
        bool loaded = false;
        switch (reader) {
            case 0:
                loaded = items.LoadItemList(kFileNames[0]);
                break;
            case 1:
                loaded = items.LoadItemTable(kFileNames[1]);
                break;
            case 2:
                // Descriptions only fill items that exist.
                items.MakeItemData(1);
                items.MakeItemData(1000);
                loaded = items.LoadItemDesc(kFileNames[2]);
                break;
            default:
                loaded = items.LoadItemScale(kFileNames[3]);
                break;
        }
        if (loaded) Use(items);
    }
    // The items went back to their pool; the pool keeps them only until here.
    CItemData::DestroyPool();
    return 0;
}
