// Where one structure of a structure table ends: the one rule that every
// reader of a table uses (the library's walk, the companion's views, the
// inventory tool's capture).  Header-only, no Windows header and nothing
// of the C++ runtime library, so the companion DLLs can take it as it is.
#pragma once

#include <cstdint>
#include <cstring>

#include "decode/bytes.h"

namespace quorvix {

// Where one structure lies: [pos, end) with its string-set after pos+Length.
// Filled by NextStructure only for a structure whose header, formatted area
// start and two closing NULs all lie inside the table.
struct StructureExtent {
    uint32_t pos;
    uint32_t end;        // first byte of the next structure
    uint8_t type;
    uint8_t length;
};

// Finds the end of the structure at pos (the byte after the first two
// consecutive NULs at or after pos + Length).  Returns false, and leaves *out
// alone, when the structure cannot be placed inside the table: its header
// runs past the end, its Length is below 4, or its closing NULs are missing.
inline bool NextStructure(const TableView &table, uint32_t pos, StructureExtent *out) {
    const uint8_t *b = table.base;
    const uint32_t n = table.length;
    if (pos >= n || n - pos < 4) return false;
    const uint8_t length = b[pos + 1];
    if (length < 4) return false;
    // The string-set starts at pos + Length and needs two bytes at least.
    if (n - pos < static_cast<uint32_t>(length) + 2) return false;
    uint32_t p = pos + length;
    for (;;) {
        const void *z = std::memchr(b + p, 0, n - p);
        if (!z) return false;
        const uint32_t i = static_cast<uint32_t>(static_cast<const uint8_t *>(z) - b);
        if (i + 1 >= n) return false;
        if (b[i + 1] == 0) {
            out->pos = pos;
            out->end = i + 2;
            out->type = b[pos];
            out->length = length;
            return true;
        }
        p = i + 2;  // b[i + 1] is not NUL, so no pair starts there
        if (p >= n) return false;
    }
}

// The strings of a structure NextStructure placed, by the one rule: its
// string-set from pos + Length, each string up to its NUL, ending at the
// first empty string (so a string-set that opens with a NUL holds none,
// whatever follows).  Calls each(at, length) for the first `most` strings
// in order and returns how many it called it for.
template <typename Each>
inline uint32_t ForEachString(const TableView &table, const StructureExtent &s, uint32_t most, Each each) {
    const uint8_t *b = table.base;
    uint32_t p = s.pos + s.length;
    uint32_t n = 0;
    for (; n < most && p < s.end && b[p] != 0; ++n) {
        const auto *nul = static_cast<const uint8_t *>(std::memchr(b + p, 0, s.end - p));
        const auto length = static_cast<uint32_t>(nul - (b + p));
        each(p, length);
        p += length + 1;
    }
    return n;
}

}  // namespace quorvix
