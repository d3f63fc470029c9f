// Formulas from the skill tables: parse, set every variable, evaluate in each random mode.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/Poly.h"
#include "engine/base/fuzz/QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();

    const std::string formula(reinterpret_cast<const char*>(data), size);
    for (int32_t mode = CPoly::RANDOM_MODE_RANDOM; mode <= CPoly::RANDOM_MODE_UPPER_BOUND; ++mode) {
        CPoly poly;
        poly.SetRandomMode(mode);
        if (!poly.Analyze(formula)) {
            poly.Eval();
            continue;
        }
        for (int i = 0; i <= poly.GetVarCount(); ++i) poly.SetVariable(poly.GetVarName(i), 1.5 * i - 2.0);
        poly.Eval();
    }
    return 0;
}
