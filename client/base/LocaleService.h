#pragma once
// The locale the client runs with: its code page, name and folder ("locale.cfg"), the fixed
// service name, localized start-up texts ("torva2client.dat" and built-in texts) and the two
// locale-dependent tables (guild experience, skill power). The loading of the locale's data
// files is the application's (client/app/LocaleData.h).
#include <cstdint>
#include <string>

// Reads the first line of "locale.cfg" in the current folder: an unused number, the code
// page and the locale name; the locale path becomes "locale/" + name. A missing file keeps
// the defaults (949, "dorn", "locale/dorn").
void LocaleService_LoadConfig();

const char* LocaleService_GetName();
uint32_t LocaleService_GetCodePage();
const char* LocaleService_GetLocaleName();
const char* LocaleService_GetLocalePath();
void LocaleService_ForceSetLocale(const char* name, const char* path);
void LocaleService_SetKALUMEN(bool on);

// The maker's own locale (service "DORN" or locale "dorn", either case).
bool IsDornLocale();
bool IsKALUMENMode();
bool IsEuropeLocale();

// Guild levels 0 to 20; 0 for any other level.
uint32_t LocaleService_GetGuildLevelExperience(int level);
// Skill levels 0 to 49; 0 from level 50 on (and for negative levels).
int LocaleService_GetSkillPower(int level);

// The text of a key for the locale, from "torva2client.dat" in the current folder (the
// section named by the locale path without "locale/"), else the built-in text of the id,
// else the key in section "en", else the key itself.
std::string GetLocalizedString(uint32_t id, const char* key);
// The same, kept until the program ends.
const char* GetLocalizedText(uint32_t id, const char* key);
// The possessive ending put after names ("'s").
const char* GetPossessiveSuffix();
