#pragma once
// Registers the script module "guild": the guild windows' read access to the guild data and to
// the guild marks, and the scripts' own map from guild-skill vnum to skill slot.
void initguild();
