#pragma once
// The item table of the client: one CItemData per vnum, filled from the locale's four item
// files (list, table, descriptions, scales), answered by vnum. A record with a vnum range
// also answers the vnums just above its own. Files come through the pack manager; every
// count, size and field in them is checked before it is used.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/base/Singleton.h"
#include "world/actor/ItemData.h"

class CItemManager : public CSingleton<CItemManager> {
public:
    CItemManager();
    ~CItemManager() override;

    // "item_list.txt": vnum, kind, icon and optionally model per line. False only when the
    // file is missing.
    bool LoadItemList(const char* fileName);
    // "item_proto": the table records, in its current (TIPX) or older (TIPT) form.
    bool LoadItemTable(const char* fileName);
    // "itemdesc.txt": description and summary per vnum. False when the file is missing.
    bool LoadItemDesc(const char* fileName);
    // "item_scale.txt": per-job scales of five vnums a line. False when the file is missing.
    bool LoadItemScale(const char* fileName);

    // The bytes of an "item_proto" file, which stay the caller's; the file name is for the log.
    bool ReadItemTable(const void* data, uint32_t size, const char* fileName);

    // vnum 0 answers false silently.
    bool GetItemDataPointer(uint32_t vnum, CItemData** item);
    bool SelectItemData(uint32_t vnum);
    CItemData* GetSelectedItemDataPointer() const { return m_selectedItem; }
    // The item of the vnum, made empty when there is none.
    CItemData* MakeItemData(uint32_t vnum);

    // Every item back to the pool; the table is empty afterwards.
    void Destroy();

    size_t GetItemCount() const { return m_items.size(); }

private:
    // The item map's entry, else the first range record covering the vnum.
    CItemData* FindItemData(uint32_t vnum) const;

    std::map<uint32_t, CItemData*> m_items;  // owned, given back to the pool
    std::vector<CItemData*> m_rangeItems;    // in table order; entries of m_items
    CItemData* m_selectedItem = nullptr;
};
