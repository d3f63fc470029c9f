#pragma once
// The process error stream (descriptor 2), which the client points at its log file.

namespace os {

// Points the error stream at the file (created or truncated). When the file cannot be
// opened the stream stays where it was and the answer is false.
bool RedirectErrorStream(const char* path);

}  // namespace os
