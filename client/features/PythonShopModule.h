#pragma once
// Registers the script module "shop": the shop windows' view of the shown shop and the stocks
// of the shops the player sets up.
void initshop();
