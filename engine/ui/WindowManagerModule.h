#pragma once
// The script module "wndMgr": the scripts create windows, steer the window manager and call
// every widget operation through it. Windows and images cross as handles of the script handle
// table; a handle that names nothing, or a window of the wrong class, gives None.

// Registers the module (the interpreter must be running).
void initwndMgr();
