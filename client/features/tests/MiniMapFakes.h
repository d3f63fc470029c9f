/*
 * Test doubles for the mini map's character and world sources, which tests set up by writing their
 * public fields directly. Characters are kept as records, each pairing an SMiniMapCharacter with
 * its own name string. The character's name pointer is pointed at that string only when a record
 * is handed out. The world answers from plain fields, and its texture slots start empty.
 */
#pragma once
// The scene as the mini map tests lay it out: characters as plain records (the first one the
// main character unless none is marked so), a map of a given size and base with textures in
// the window's slots, and a clock the test sets.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/features/MiniMapSources.h"

namespace minimaptest {

class FakeCharacters final : public IMiniMapCharacters {
public:
    struct SRecord {
        SMiniMapCharacter character;
        std::string name;
    };

    // Returns a reference into records; a later Add may reallocate the vector, so hold the
    // reference only until the next Add.
    SMiniMapCharacter& Add(uint32_t vid, SMiniMapCharacter::EKind kind, float x, float y,
                           const std::string& name = "") {
        SRecord record;
        record.character.vid = vid;
        record.character.kind = kind;
        record.character.x = x;
        record.character.y = y;
        record.name = name;
        records.push_back(record);
        return records.back().character;
    }
    SMiniMapCharacter& AddMain(uint32_t vid, float x, float y, const std::string& name = "Me") {
        SMiniMapCharacter& main = Add(vid, SMiniMapCharacter::KIND_PC, x, y, name);
        main.isMain = true;
        return main;
    }

    void VisitCharacters(const std::function<bool(const SMiniMapCharacter&)>& visit) override {
        for (SRecord& record : records) {
            // The name pointer is refreshed at every visit because the vector may have moved the
            // strings since the record was added.
            record.character.name = record.name.c_str();
            // A visitor that returns true ends the walk early.
            if (visit(record.character)) return;
        }
    }
    bool GetMainCharacter(SMiniMapCharacter* main) override {
        for (SRecord& record : records) {
            // The first record marked main is the one returned; with none marked, the call returns
            // false and leaves *main untouched.
            if (!record.character.isMain) continue;
            record.character.name = record.name.c_str();
            *main = record.character;
            return true;
        }
        return false;
    }
    // With duplicate vids the first record wins; an unknown vid returns false and leaves x and y
    // unwritten.
    bool GetCharacterPosition(uint32_t vid, float* x, float* y) override {
        for (const SRecord& record : records) {
            if (record.character.vid != vid) continue;
            *x = record.character.x;
            *y = record.character.y;
            return true;
        }
        return false;
    }

    std::vector<SRecord> records;
};

class FakeWorld final : public IMiniMapWorld {
public:
    bool IsMapCreated() const override { return created; }
    bool IsMapReady() const override { return ready; }
    std::string GetMapName() const override { return name; }
    void GetMapSize(int32_t* w, int32_t* h) const override {
        *w = width;
        *h = height;
    }
    void GetBasePosition(int32_t* x, int32_t* y) const override {
        *x = baseX;
        *y = baseY;
    }
    void GetCenterSector(int32_t* x, int32_t* y) const override {
        *x = sectorX;
        *y = sectorY;
    }
    IDirect3DTexture8* GetSectorMiniMapTexture(uint8_t slot) const override {
        // A slot past the array answers nullptr, the same as an empty slot, because textures is
        // value-initialised to null pointers.
        return slot < textures.size() ? textures[slot] : nullptr;
    }

    bool created = true;
    bool ready = true;
    std::string name = "map_a";
    int32_t width = 4, height = 4;  // sectors: 102400 x 102400 units
    int32_t baseX = 0, baseY = 0;
    int32_t sectorX = 0, sectorY = 0;
    std::array<IDirect3DTexture8*, kSectorSlotCount> textures{};
};

// Milliseconds and seconds the test moves.
struct FakeClock {
    uint32_t milliseconds = 0;
    float seconds = 0.0f;
};

}  // namespace minimaptest
