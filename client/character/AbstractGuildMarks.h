#pragma once
// The guild marks as the characters' layer sees them: the features' mark manager implements
// it, and the name labels read a guild's mark id and the file of its mark image through the
// singleton.
#include <cstdint>
#include <string>

#include "engine/base/Singleton.h"

class IAbstractGuildMarks : public TAbstractSingleton<IAbstractGuildMarks> {
public:
    static constexpr uint32_t INVALID_MARK_ID = 0xFFFFFFFF;
    static constexpr uint32_t MARKS_PER_IMAGE = 1280;

    // The guild's mark id, INVALID_MARK_ID when it has none.
    virtual uint32_t GetMarkID(uint32_t guildID) const = 0;
    // The file of the mark image of that index; false when there is none.
    virtual bool GetMarkImageFilename(uint32_t imageIndex, std::string& fileName) const = 0;
};
