#pragma once
// Registers the script module "player": the scripts' window onto the main player (its
// character, points, target and party, item cells, skill slots, quick slots and emotion icons)
// with the module's constants.
void initplayer();
