// The walk over a structure table (the end-of-structure rule is in
// decode/extent.h).
//
// The walk establishes one invariant before any decoder runs: the structure
// at pos has its 4-byte header, its Length of at least 4 and the two NULs
// that close its string-set inside the table.  A structure that fails it
// ends the walk, because its successor cannot be found reliably.
#include "decode/decode.h"

namespace quorvix {

bool WalkTable(const TableView &table, uint32_t *counts) {
    uint32_t pos = 0;
    while (pos < table.length) {
        StructureExtent s;
        if (!NextStructure(table, pos, &s)) break;
        ++g_decode.visited;
        if (counts && s.type < kTypesWithTypeRecord) ++counts[s.type];
        if (!DecodeStructure(table, s)) return false;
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
