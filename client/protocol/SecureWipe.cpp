/*
 * Zeroes memory byte by byte through a volatile pointer; the string overload wipes its whole
 * capacity, not just its size, before clearing.
 */
#include "client/protocol/SecureWipe.h"

void SecureWipe(void* bytes, size_t count) {
    volatile unsigned char* byte = static_cast<volatile unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i) byte[i] = 0;
}

void SecureWipe(std::string& text) {
    SecureWipe(text.data(), text.capacity());
    text.clear();
}
