#pragma once
// The writing side of the "-cs" command-line token, for tests: the text scrambled with its
// byte positions, then standard Base64 with padding.
#include <string>

namespace testsupport {

std::string ScrambleCommandLineText(const std::string& text);
std::string EncodeBase64(const std::string& bytes);
// Base64 of the scrambled text. A text whose scrambled form holds a zero byte does not come
// back whole (the decoder drops zero bytes).
std::string EncodeCommandLineToken(const std::string& text);

}  // namespace testsupport
