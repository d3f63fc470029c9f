#include "tests/support/LoadedLibraries.h"

#include <dlfcn.h>

#include <fstream>
#include <set>
#include <string>

namespace testsupport {

void KeepLoadedLibraries() {
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> paths;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            paths.insert(line.substr(slash));
    }
    for (const std::string& path : paths) {
        // Only libraries already loaded; each gets one reference that is never given back.
        dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

}  // namespace testsupport
