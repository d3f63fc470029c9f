#include "engine/base/Constants.h"

namespace constants {

const uint8_t kCommandLineTokenXorOffset = 0x5A;

}  // namespace constants
