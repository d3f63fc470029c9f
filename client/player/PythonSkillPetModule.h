#pragma once
// Registers the script module "petskill": the pet skill slots and the pet skills' icons.
void initpetskill();
