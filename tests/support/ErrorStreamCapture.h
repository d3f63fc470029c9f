#pragma once
// Catches what is written to the process error stream (descriptor 2, where the error log,
// headless message boxes and script tracebacks go) while the object lives.
#include <string>

#include "tests/support/TempFolder.h"

namespace testsupport {

class ErrorStreamCapture {
public:
    ErrorStreamCapture();
    ~ErrorStreamCapture();
    ErrorStreamCapture(const ErrorStreamCapture&) = delete;
    ErrorStreamCapture& operator=(const ErrorStreamCapture&) = delete;

    // Everything written since the capture began.
    std::string Text() const;

private:
    TempFolder m_folder;
    int m_saved = -1;
};

}  // namespace testsupport
