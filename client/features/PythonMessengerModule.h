#pragma once
// Registers the script module "messenger": the friend list and the handler of the window.
void initmessenger();
