#pragma once
// The script module "app" of the application.

// Registers the module "app" with its methods and constants.
void initapp();
