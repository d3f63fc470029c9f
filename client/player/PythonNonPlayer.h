#pragma once
// The monster table: one TMobTable record per race number, read from the locale's "mob_proto".
// The characters read it through IAbstractNonPlayer and the actors through the rank query it
// registers while it lives (ActorWorld::SetMonsterRankQuery).
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "client/character/AbstractNonPlayer.h"
#include "client/player/MobTable.h"
#include "engine/base/Singleton.h"

class CPythonNonPlayer : public CSingleton<CPythonNonPlayer>, public IAbstractNonPlayer {
public:
    enum EClickEvent : uint8_t {
        ON_CLICK_EVENT_NONE = 0,
        ON_CLICK_EVENT_BATTLE = 1,
        ON_CLICK_EVENT_SHOP = 2,
        ON_CLICK_EVENT_TALK = 3,
        ON_CLICK_EVENT_VEHICLE = 4,
    };
    enum EMobRank : uint8_t { PAWN, S_PAWN, KNIGHT, S_KNIGHT, BOSS, KING };

    CPythonNonPlayer();
    ~CPythonNonPlayer() override;
    // The table itself, not its interface's registration.
    using CSingleton<CPythonNonPlayer>::Instance;
    using CSingleton<CPythonNonPlayer>::InstancePtr;

    // Adds the records of the file read through the packs; records already held stay.
    bool LoadNonPlayerData(const char* fileName);
    // The same for the bytes of a "mob_proto" file, which stay the caller's; the file name is
    // for the log. False, with the table unchanged, when the file is refused.
    bool ReadNonPlayerData(const void* data, size_t size, const char* fileName);
    void Clear();

    // The record of the vnum or null; valid until the table is cleared.
    const TMobTable* GetTable(uint32_t vnum) const;
    bool GetName(uint32_t vnum, const char** name) const override;
    const char* GetMonsterName(uint32_t vnum) const;  // "" when unknown
    bool GetInstanceType(uint32_t vnum, uint8_t* type) const;
    uint8_t GetEventType(uint32_t vnum) const override;
    // The record of the race of the character of a VID, the character found as the character
    // manager finds it; null when there is no such character or record.
    const TMobTable* GetTableByVID(uint32_t vid) const;
    // The event type of the character of a VID; 0 when there is none.
    uint8_t GetEventTypeByVID(uint32_t vid) const;
    uint32_t GetMonsterColor(uint32_t vnum) const override;
    uint32_t GetMonsterMaxHP(uint32_t vnum) const;
    uint32_t GetMonsterRaceFlag(uint32_t vnum) const;
    uint32_t GetMonsterLevel(uint32_t vnum) const;
    uint32_t GetMonsterDamage1(uint32_t vnum) const;
    uint32_t GetMonsterDamage2(uint32_t vnum) const;
    uint32_t GetMonsterExp(uint32_t vnum) const;
    float GetMonsterDamageMultiply(uint32_t vnum) const;
    uint32_t GetMonsterST(uint32_t vnum) const;
    uint32_t GetMonsterDX(uint32_t vnum) const;
    bool IsMonsterStone(uint32_t vnum) const;

    size_t GetRecordCount() const { return m_records.size(); }

private:
    std::map<uint32_t, std::unique_ptr<const TMobTable>> m_records;
};
