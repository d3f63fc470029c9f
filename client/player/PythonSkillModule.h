#pragma once
// Registers the script module "skill": read access to the skill table for the skill windows and
// tool-tips, the requirement checks against the main player, and the key-file registration.
void initskill();
