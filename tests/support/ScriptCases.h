#pragma once
// A table of script expressions with their answers and the error line each writes.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/ScriptHost.h"

struct SScriptCase {
    const char* expression;
    const char* result;
    const char* errorLine;  // the line the call writes, or null when it writes no line holding `quietMark`
};

// Evaluates each expression in __main__ and checks its outcome and its error line.
inline void RunScriptCases(const SScriptCase* cases, size_t count, const char* quietMark) {
    for (size_t i = 0; i < count; ++i) {
        const SScriptCase& c = cases[i];
        std::string errors;
        std::string result;
        {
            testsupport::ErrorStreamCapture capture;
            result = testsupport::EvalOutcome(c.expression);
            errors = capture.Text();
        }
        EXPECT_EQ(result, c.result) << c.expression;
        const char* line = c.errorLine ? c.errorLine : quietMark;
        EXPECT_EQ(errors.find(line) != std::string::npos, c.errorLine != nullptr) << c.expression << "\n" << errors;
    }
}
