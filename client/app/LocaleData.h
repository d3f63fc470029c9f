#pragma once
// The locale's data files, which feed managers of every client layer.

// Loads the item, monster, skill and pet skill tables, the insult list and the conversion
// tables of the locale folder. False at the first table that cannot be loaded.
bool LoadLocaleData(const char* folder);
