// Feeds arbitrary bytes to the sound-script loader as a script served from an in-memory pack,
// with and without a name prefix, and converts what loads into frames.
#include <cstdint>
#include <string>

#include "engine/base/TextFileLoader.h"
#include "engine/base/fuzz/QuietLog.h"
#include "engine/sound/SoundScript.h"
#include "tests/support/PackedFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    {
        testsupport::PackedFiles packs({{"sound/fuzz.mss", std::string(reinterpret_cast<const char*>(data), size)}});
        if (!packs.IsReady()) return 0;
        TSoundDataVector loaded;
        TSoundDataVector converted;
        if (LoadSoundDataScript("sound/fuzz.mss", loaded, "sound/")) ConvertSoundDataToFrames(loaded, converted);
        if (LoadSoundDataScript("sound/fuzz.mss", loaded)) ConvertSoundDataToFrames(loaded, converted);
    }
    CTextFileLoader::DestroySystem();
    return 0;
}
