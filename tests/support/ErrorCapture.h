#pragma once
// Sends the engine's error lines to a temporary stream for the lifetime of the object.
#include <cstdio>
#include <string>

namespace testsupport {

class ErrorCapture {
public:
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    // Everything written so far.
    std::string Text() const;

private:
    FILE* m_stream;
};

}  // namespace testsupport
