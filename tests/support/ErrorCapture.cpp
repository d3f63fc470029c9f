/*
 * Routes the engine's error output to a tmpfile for the object's lifetime. The destructor detaches
 * the stream before closing it, so no write ever reaches a closed file.
 */
#include "tests/support/ErrorCapture.h"

#include "engine/base/Log.h"

namespace testsupport {

ErrorCapture::ErrorCapture() : m_stream(std::tmpfile()) { SetErrorStream(m_stream); }

ErrorCapture::~ErrorCapture() {
    SetErrorStream(nullptr);
    if (m_stream) std::fclose(m_stream);
}

std::string ErrorCapture::Text() const {
    std::string text;
    if (!m_stream) return text;
    const long end = std::ftell(m_stream);
    std::rewind(m_stream);
    for (int c; (c = std::fgetc(m_stream)) != EOF;) text.push_back(static_cast<char>(c));
    // Restoring the position makes later error lines append after the text already read.
    std::fseek(m_stream, end, SEEK_SET);
    return text;
}

}  // namespace testsupport
