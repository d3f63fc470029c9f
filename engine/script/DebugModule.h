#pragma once
// Registers the script module "dbg": the log functions for the scripts.
void initdbg();
