// The environment reader: the input is a ".msenv" group file, read over a record of defaults.
#include <cstddef>
#include <cstdint>

#include "engine/base/TextFileLoader.h"
#include "engine/base/VaskPackManager.h"
#include "engine/base/fuzz/QuietLog.h"
#include "tests/support/MemoryInstallationFiles.h"
#include "world/map/EnvironmentData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    static testsupport::MemoryInstallationFiles files;
    static testsupport::ScopedInstallationFiles registered(files);
    static CVaskPackManager packs;
    files.Add("d:/dorn work/environment/fuzz.msenv", {data, size});
    {
        SEnvironmentData environment;
        InitEnvironmentData(environment);
        ReadEnvironmentData(environment, "d:/dorn work/environment/fuzz.msenv");
    }
    CTextFileLoader::DestroySystem();
    return 0;
}
