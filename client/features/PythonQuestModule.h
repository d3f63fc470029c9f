#pragma once
// Registers the script module "quest": the quest window's rows.
void initquest();
