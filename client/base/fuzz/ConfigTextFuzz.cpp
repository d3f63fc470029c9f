// Settings texts: read, written back, and read again to the same settings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/base/PythonSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPythonSystem::SConfig config;
    int delay = CPythonSystem::kDefaultPreLoadingDelayTime;
    CPythonSystem::ReadConfigText(std::string_view(reinterpret_cast<const char*>(data), size), config, delay);

    // What is written is read back alike, but for the two settings never written, the volumes
    // rounded to three decimals and a saved name that holds white space.
    CPythonSystem::SConfig again;
    int delayAgain = CPythonSystem::kDefaultPreLoadingDelayTime;
    CPythonSystem::ReadConfigText(CPythonSystem::WriteConfigText(config, delay), again, delayAgain);
    if (again.width != config.width || again.height != config.height || again.gamma != config.gamma ||
        again.windowed != config.windowed || again.softwareTiling != config.softwareTiling || delayAgain != delay)
        __builtin_trap();
    return 0;
}
