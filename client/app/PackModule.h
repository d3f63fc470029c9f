#pragma once
// Registers the script module "pack": whether a data file exists, and the bytes of script and
// text files, read through the pack manager (packs first, then allowed loose files).
void initpack();
