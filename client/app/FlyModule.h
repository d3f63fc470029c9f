#pragma once
// Registers the script module "fly": the projectile manager's per-frame update and render.
void initfly();
