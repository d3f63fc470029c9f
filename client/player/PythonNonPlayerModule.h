#pragma once
// Registers the script module "nonplayer": the monster table's records by race number.
void initnonplayer();
