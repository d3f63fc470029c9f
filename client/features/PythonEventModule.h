#pragma once
// Registers the script module "event": the dialog scripts' view of the event sets.
void initevent();
