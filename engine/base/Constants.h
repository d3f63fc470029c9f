#pragma once
// Values this engine chooses for itself where its formats and peers leave the choice open.
// The client, the tools and the test fakes all take them from here, so every side changes
// together. Keys among them are never written to a log.
#include <array>
#include <cstddef>
#include <cstdint>

namespace constants {

// Unscrambling the "-cs" command-line token XORs the byte at position j with (j + this),
// taken as a byte; whoever writes such a token scrambles with the same value.
extern const uint8_t kCommandLineTokenXorOffset;

// A pack file stores its index length XOR-ed with this mask.
extern const uint32_t kPackIndexLengthMask;
// A pack key sent by the server is masked: its 32-bit little-endian word i (0 to 7) is XOR-ed
// with (seed + i * this), the seed being what the login agrees on. Unmasking is the same XOR.
extern const uint32_t kPackKeyMultiplier;

// The XTEA key of packed pack indexes and the one of storage-type-2 pack entries, in file byte
// order. Format keys: anyone with the program has them; they hide nothing.
extern const uint8_t kPackIndexKey[16];
extern const uint8_t kPackEntryKey[16];

// The XTEA key of locale address files (a length word and the address text), in file byte
// order. A format key like the two above.
extern const uint8_t kLocaleAddressKey[16];

// The XTEA key of the item table file "item_proto", in file byte order: fixed by the format
// (every item table ever written uses it), so it is a format key like those above.
extern const uint8_t kItemProtoKey[16];

// The XTEA key of the monster table file "mob_proto", in file byte order; a format key like
// the item table's.
extern const uint8_t kMobProtoKey[16];

// The bytes appended, one after each client packet, to a stream in sequence mode.
constexpr size_t kSequenceTableSize = 32768;
// Made once, on first use, by a fixed generator: a 32-bit xorshift (shifts 13, 17, 5) started
// at 0x9E3779B9; each step's top byte is the next table byte. Any peer can make the same table.
const std::array<uint8_t, kSequenceTableSize>& GetSequenceTable();

}  // namespace constants
