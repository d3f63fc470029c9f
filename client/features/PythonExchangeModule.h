#pragma once
// Registers the script module "exchange": the trade window's view of both sides.
void initexchange();
