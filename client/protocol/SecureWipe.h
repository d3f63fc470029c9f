#pragma once
// Wipes of secrets (passwords, packets that carry them) that the compiler keeps: the stores go
// through a volatile pointer, so they are never dropped as dead stores before the memory is
// freed or reused.
#include <cstddef>
#include <string>

void SecureWipe(void* bytes, size_t count);
// The text's whole buffer (up to its capacity), then the text is emptied.
void SecureWipe(std::string& text);
