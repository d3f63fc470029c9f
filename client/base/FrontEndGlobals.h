#pragma once
// Program-wide values of the front end: the default font's file names, the guild symbol
// folder and file names, the item window of a slot type, and a float square root.
#include <cstdint>
#include <string>

// The default font file is name + ".fnt"; the italic one is name + "i.fnt" when the name holds
// ':' (a face with a size), else the same file. Marks the font as changed.
void SetDefaultFontName(const char* name);
const std::string& GetDefaultFontFileName();
const std::string& GetDefaultItalicFontFileName();
// True from SetDefaultFontName until the fonts are fetched again.
bool IsDefaultFontNameChanged();

// The folder becomes "mark/" + name + "/" ("mark/10/" at start).
void SetGuildSymbolPath(const char* name);
const std::string& GetGuildSymbolPath();
// The folder followed by the guild id in at least three digits and ".jpg".
std::string GetGuildSymbolFileName(uint32_t guildId);

// Slot type 1 (inventory) gives window 1, slot type 11 (dragon-soul inventory) window 5, any
// other slot type 0.
uint8_t SlotTypeToInvenType(uint8_t slotType);

float SquareRoot(float value);
