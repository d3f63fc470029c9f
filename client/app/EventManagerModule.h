#pragma once
// Registers the script module "eventMgr": the game event manager's centre and update.
void initeventMgr();
