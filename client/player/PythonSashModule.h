#pragma once
// Registers the script modules "sash" and "changelook": the combine windows' materials, price
// and result.
void initsash();
void initchangelook();
