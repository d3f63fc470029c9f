#pragma once
// Registers the script module "chrmgr": what every character shares.
void initchrmgr();
