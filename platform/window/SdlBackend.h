#pragma once
// The real window backend over SDL2's video subsystem.
#include <memory>
#include <string>

#include "platform/window/Backend.h"

namespace window {

// Starts SDL's video subsystem; null (with the reason in *error) when it cannot start.
std::unique_ptr<Backend> CreateSdlBackend(std::string* error);

}  // namespace window
