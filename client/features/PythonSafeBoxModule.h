#pragma once
// Registers the script module "safebox": the safe box and mall windows' view of their stores.
void initsafebox();
