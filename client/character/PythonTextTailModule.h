#pragma once
// Registers the script module "textTail": the text tails over characters and ground items.
void inittextTail();
