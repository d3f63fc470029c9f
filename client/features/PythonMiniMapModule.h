#pragma once
// Registers the script module "miniMap": the scripts' handle on the mini map and the atlas.
void initminiMap();
