#pragma once
// Registers the script module "snd": music, 2D and 3D sounds, volumes and scales through the
// sound manager.
void initsnd();
