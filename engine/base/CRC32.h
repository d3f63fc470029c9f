#pragma once
// The running state of the standard CRC-32 (reflected polynomial 0xEDB88320), for the hashes
// of Hash.h: a state starts at 0xFFFFFFFF and the CRC is the final state inverted. Long runs
// fold 16 bytes at a time with carry-less multiplication where the processor has it, and
// otherwise go eight bytes at a time through eight tables; every method gives the same state.
#include <cstddef>
#include <cstdint>

uint32_t UpdateCRC32(uint32_t state, const void* data, size_t length);
uint32_t UpdateCRC32Byte(uint32_t state, uint8_t byte);
