// The walk over a structure table and the end-of-structure rule.
//
// The walk establishes one invariant before any decoder runs: the structure
// at pos has its 4-byte header, its Length of at least 4 and the two NULs
// that close its string-set inside the table.  A structure that fails it
// ends the walk, because its successor cannot be found reliably.
#include <cstring>

#include "decode/decode.h"

namespace quorvix {

bool NextStructure(const TableView &table, uint32_t pos, StructureExtent *out) {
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

bool WalkTable(const TableView &table, uint32_t *counts) {
    uint32_t pos = 0;
    while (pos < table.length) {
        StructureExtent s;
        if (!NextStructure(table, pos, &s)) break;
        if (s.type < kTypeCount) {
            if (counts) ++counts[s.type];
            uint32_t position = pos;
            DecodeStructure(table, s, position);
        }
        pos = s.end;
    }
    return true;
}

bool WalkStructureTable(const uint8_t *start, uint32_t length) {
    TableView table;
    table.base = start;
    table.length = start ? length : 0;
    return WalkTable(table, nullptr);
}

}  // namespace quorvix
