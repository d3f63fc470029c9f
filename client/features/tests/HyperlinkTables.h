#pragma once
// The small item, skill and monster tables the hyperlink tests and fuzz target read names from:
// items 1 "Sword", 50300 "Book" and 70104 "Marble" (a polymorph item), skill 10 "Whirl" and
// monster 101 "Wolf". The tables are the singletons of the objects held here.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/player/PythonNonPlayer.h"
#include "client/player/PythonSkill.h"
#include "tools/tables/MobProtoWriter.h"
#include "world/actor/ItemManager.h"

namespace hyperlinktest {

class HyperlinkTables {
public:
    static constexpr uint8_t kPolymorphType = 19;

    HyperlinkTables() {
        AddItem(1, "Sword", 1);
        AddItem(50300, "Book", 3);
        AddItem(70104, "Marble", kPolymorphType);
        const std::string skills = "10\tactive\tWhirl\n";
        m_skills.RegisterSkillDescFromMemory(skills.data(), skills.size());
        tablestool::SMobRecord wolf;
        wolf.vnum = 101;
        wolf.name = "Wolf";
        const std::vector<uint8_t> monsters = tablestool::WriteMobProto({wolf});
        m_monsters.ReadNonPlayerData(monsters.data(), monsters.size(), "mob_proto");
    }
    ~HyperlinkTables() {
        m_items.Destroy();
        CItemData::DestroyPool();  // the pool keeps the released records until it is destroyed
    }
    HyperlinkTables(const HyperlinkTables&) = delete;
    HyperlinkTables& operator=(const HyperlinkTables&) = delete;

private:
    void AddItem(uint32_t vnum, const char* name, uint8_t type) {
        SItemTable table{};
        table.dwVnum = vnum;
        std::strncpy(table.szName, name, SItemTable::kNameFieldSize);
        std::strncpy(table.szLocaleName, name, SItemTable::kNameFieldSize);
        table.bType = type;
        m_items.MakeItemData(vnum)->SetItemTableData(table);
    }

    CItemManager m_items;
    CPythonSkill m_skills;
    CPythonNonPlayer m_monsters;
};

}  // namespace hyperlinktest
