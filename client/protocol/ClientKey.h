#pragma once
// The client key: 16 bytes (four 32-bit words) the authentication connection draws on every
// connect and sends with its login, that the game stream's key login repeats and that the pack
// keys' unmask value mixes in. Process-wide; all zero until the first draw.
#include <array>
#include <cstdint>

using ClientKey = std::array<uint32_t, 4>;

const ClientKey& GetClientKey();
// Four successive GenerateRandom values; in the maker's own locale the key stays as it is.
void DrawClientKey();
