#pragma once
// Registers the script module "chr": single characters, selected or by VID.
void initchr();
