#pragma once
// Sends the error log (TraceError) to a temporary stream for the lifetime of the object, so a
// test can see which lines a failure wrote.
#include <cstdio>
#include <string>

#include "engine/base/Log.h"

namespace testsupport {

class ErrorCapture {
public:
    ErrorCapture() : m_stream(std::tmpfile()) { SetErrorStream(m_stream); }
    ~ErrorCapture() {
        SetErrorStream(nullptr);
        if (m_stream) std::fclose(m_stream);
    }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    // Everything written so far.
    std::string Text() const {
        std::string text;
        if (!m_stream) return text;
        const long end = std::ftell(m_stream);
        std::rewind(m_stream);
        for (int c; (c = std::fgetc(m_stream)) != EOF;) text.push_back(static_cast<char>(c));
        std::fseek(m_stream, end, SEEK_SET);
        return text;
    }
    // True when some line holds the text.
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    FILE* m_stream = nullptr;
};

}  // namespace testsupport
