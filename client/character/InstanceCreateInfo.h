#pragma once
// The record a character instance is built from: what the network actor manager, the chr
// module and the model previews know of a character.
#include <cstdint>
#include <string>

#include "client/character/AffectFlagContainer.h"

struct SInstanceCreateInfo {
    uint8_t type = 0;         // the actor type (CActorInstance::EType)
    uint32_t stateFlags = 0;  // bit 0 dead, 1 spawning, 3 PK-coloured name, 4 party member
    uint32_t empire = 0;      // 0 none, 1 to 3
    uint32_t guildId = 0;     // 0 none
    int32_t level = 0;
    uint32_t aiFlags = 0;  // bit 0 marks an aggressive monster's name
    uint32_t vid = 0;
    uint32_t race = 0;         // monster or player race vnum
    uint32_t moveSpeed = 0;    // percent
    uint32_t attackSpeed = 0;  // percent
    int32_t x = 0;             // the scripts' convention: y negated against the world
    int32_t y = 0;
    float rotation = 0.0f;   // degrees
    uint32_t armor = 0;      // part slot 0
    uint32_t weapon = 0;     // part slot 1
    uint32_t hair = 0;       // part slot 4
    uint32_t sashValue = 0;  // part slot 5
    uint32_t arrowType = 0;  // part slot 6; 7 selects the special bow stance
    uint32_t mountVnum = 0;  // race of the ridden mount, 0 none
    uint8_t guildRole = 0;   // 3 leader, 2 general, else member
    uint32_t weaponEffectValue = 0;
    int16_t alignment = 0;
    int16_t prestige = 0;
    uint8_t pkMode = 0;
    CAffectFlagContainer affectFlags;
    std::string name;
    bool isMain = false;
};
