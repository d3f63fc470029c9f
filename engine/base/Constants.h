#pragma once
// Values this engine chooses for itself where its formats and peers leave the choice open.
// The client, the tools and the test fakes all take them from here, so every side changes
// together. Keys among them are never written to a log.
#include <cstdint>

namespace constants {

// Unscrambling the "-cs" command-line token XORs the byte at position j with (j + this),
// taken as a byte; whoever writes such a token scrambles with the same value.
extern const uint8_t kCommandLineTokenXorOffset;

}  // namespace constants
