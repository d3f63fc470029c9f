#pragma once
// Registers the script module "item": the item table through the item manager's selected
// record, the ground items, the use and drop sound tables, and the item constants.
void inititem();
