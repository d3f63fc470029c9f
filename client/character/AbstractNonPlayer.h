#pragma once
// The monster table as the characters see it: the table sits above them and implements this,
// so a character reads its race's name, tint and click event through the singleton. With no
// table every race is unknown.
#include <cstdint>

#include "engine/base/Singleton.h"

class IAbstractNonPlayer : public TAbstractSingleton<IAbstractNonPlayer> {
public:
    // False when the race has no record; else true and the record's localized name, valid
    // until the table is cleared.
    virtual bool GetName(uint32_t race, const char** name) const = 0;
    // Blue, green, red and alpha bytes in file order as one little-endian word; 0 for none or
    // an unknown race.
    virtual uint32_t GetMonsterColor(uint32_t race) const = 0;
    // The click event type (ON_CLICK_EVENT_*), 0 for an unknown race.
    virtual uint8_t GetEventType(uint32_t race) const = 0;
};
