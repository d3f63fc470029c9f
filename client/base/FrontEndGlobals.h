#pragma once
// Program-wide values of the front end: the default font's file names, the guild symbol
// folder and file names, the item window of a slot type, and a float square root.
#include <cstdint>
#include <string>

class CGraphicText;

// The default font file is name + ".fnt"; the italic one is name + "i.fnt" when the name holds
// ':' (a face with a size), else the same file. Marks the font as changed.
void SetDefaultFontName(const char* name);
const std::string& GetDefaultFontFileName();
const std::string& GetDefaultItalicFontFileName();
// True from SetDefaultFontName until the fonts are fetched again.
bool IsDefaultFontNameChanged();

// The default font held by the front end: the one held while the name is unchanged, else
// fetched again first (ReloadDefaultFonts). Null when no resource of that name is a font.
CGraphicText* GetDefaultFontResource();
// Fetches the default and italic fonts by name through the resource manager, takes a
// reference on each and releases the ones held before. Clears the changed flag.
void ReloadDefaultFonts();
// Holds no default font (nor its italic) any more without releasing it (the application's start).
void ForgetDefaultFont();
// Releases the references on the held default font and its italic (the application's end).
void ReleaseDefaultFont();

// The folder becomes "mark/" + name + "/" ("mark/10/" at start).
void SetGuildSymbolPath(const char* name);
const std::string& GetGuildSymbolPath();
// The folder followed by the guild id in at least three digits and ".jpg".
std::string GetGuildSymbolFileName(uint32_t guildId);

// Slot type 1 (inventory) gives window 1, slot type 11 (dragon-soul inventory) window 5, any
// other slot type 0.
uint8_t SlotTypeToInvenType(uint8_t slotType);

float SquareRoot(float value);
