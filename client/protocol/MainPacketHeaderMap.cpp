/*
 * Builds the process-wide header table from one list of rows. Each row fills the class's own
 * 256-entry array used by Find and is also registered with the base map through Set, so both hold
 * the same size and flag per header. Headers missing from the list keep the default entry, with
 * size 0 and isKnown false.
 */
#include "client/protocol/MainPacketHeaderMap.h"

namespace {

// One table row. Size is 16 bits wide because some fixed sizes in the list exceed 255 bytes, such
// as 1531.
struct SRow {
    uint8_t header;
    uint16_t size;
    bool isDynamic;
};

// Header, size, variable. The pack-key packets 0x98 and 0x99 have a head of 7 bytes (header,
// length and 4 unread bytes) before their payload, which may be empty.
constexpr SRow kRows[] = {
    {0x01, 43, false},  {0x02, 5, false},   {0x03, 24, false}, {0x04, 9, true},    {0x05, 3, true},
    {0x06, 337, false}, {0x07, 10, false},  {0x08, 67, false}, {0x09, 2, false},   {0x0A, 2, false},
    {0x0B, 1, false},   {0x0D, 5, false},   {0x0E, 5, false},  {0x0F, 45, false},  {0x10, 1021, false},
    {0x11, 17, false},  {0x12, 7, false},   {0x13, 50, false}, {0x14, 50, false},  {0x15, 59, false},
    {0x16, 16, false},  {0x19, 46, false},  {0x1A, 37, false}, {0x1B, 5, false},   {0x1C, 4, false},
    {0x1D, 2, false},   {0x1E, 3, false},   {0x1F, 30, false}, {0x20, 419, false}, {0x22, 29, true},
    {0x24, 11, false},  {0x26, 4, true},    {0x27, 38, false}, {0x28, 3, true},    {0x29, 10, false},
    {0x2A, 54, false},  {0x2B, 6, false},   {0x2C, 1, false},  {0x2D, 6, true},    {0x2E, 74, false},
    {0x2F, 4, true},    {0x30, 38, false},  {0x3A, 14, false}, {0x3D, 18, false},  {0x3E, 9, false},
    {0x3F, 14, false},  {0x41, 15, false},  {0x45, 17, false}, {0x46, 10, false},  {0x47, 17, false},
    {0x48, 256, false}, {0x49, 2, false},   {0x4A, 4, true},   {0x4B, 4, true},    {0x4C, 1531, false},
    {0x4D, 5, false},   {0x4E, 30, false},  {0x4F, 21, false}, {0x50, 5, false},   {0x51, 6, true},
    {0x52, 1, false},   {0x53, 2, false},   {0x54, 5, false},  {0x55, 59, false},  {0x56, 2, false},
    {0x57, 1, false},   {0x58, 2, false},   {0x59, 7, false},  {0x5A, 2, false},   {0x5B, 9, false},
    {0x5C, 9, false},   {0x5F, 59, false},  {0x60, 9, false},  {0x61, 9, false},   {0x62, 9, false},
    {0x63, 423, false}, {0x6A, 5, false},   {0x6B, 30, false}, {0x6E, 4, true},    {0x6F, 6, false},
    {0x70, 2, false},   {0x71, 46, false},  {0x72, 6, false},  {0x73, 5, true},    {0x74, 9, false},
    {0x75, 46, false},  {0x76, 5, false},   {0x77, 60, false}, {0x78, 91, false},  {0x79, 2, false},
    {0x7A, 2, false},   {0x7B, 14, false},  {0x7C, 5, false},  {0x7D, 43, false},  {0x7E, 22, false},
    {0x7F, 6, false},   {0x80, 59, false},  {0x81, 2, false},  {0x82, 3, true},    {0x83, 27, false},
    {0x84, 2, false},   {0x86, 10, false},  {0x87, 10, false}, {0x88, 65, false},  {0x89, 71, false},
    {0x8A, 75, false},  {0x93, 13, false},  {0x96, 6, false},  {0x98, 7, true},    {0x99, 7, true},
    {0x9A, 37, false},  {0xC9, 10, false},  {0xCA, 1, false},  {0xCB, 130, false}, {0xD0, 133, false},
    {0xD1, 5, false},   {0xD4, 208, false}, {0xD7, 23, false}, {0xDA, 10, false},  {0xDB, 7, true},
    {0xDF, 10, false},  {0xE0, 9, false},   {0xE1, 3, false},  {0xE2, 7, true},    {0xF6, 3, true},
    {0xFA, 4, false},   {0xFB, 261, false}, {0xFC, 1, false},  {0xFD, 2, false},   {0xFE, 7, false},
    {0xFF, 13, false},
};

}  // namespace

CMainPacketHeaderMap::CMainPacketHeaderMap() {
    for (const SRow& row : kRows) {
        // The header indexes the array directly; a header listed twice would keep its last row.
        m_entries[row.header] = SEntry{row.size, row.isDynamic, true};
        // The same size and variable flag are registered with the base map.
        Set(row.header, TPacketType{row.size, row.isDynamic});
    }
}

// Returns a const reference, so the table is never changed after construction.
const CMainPacketHeaderMap& CMainPacketHeaderMap::Instance() {
    // A function-local static is built once, on the first call; C++ makes that first construction
    // thread-safe.
    static const CMainPacketHeaderMap map;
    return map;
}
