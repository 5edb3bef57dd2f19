// The structure table QUORVIX.dll read (code 0x100 says where it holds it),
// walked by the library's own end-of-structure rule (decode/extent.h): where
// a broken table stops, how many structures it holds against the count its
// entry point announces, and where dmidecode stops reading it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace inventory {

struct LibraryAccess;
struct Inventory;

struct TableWalk {
    uint32_t address = 0;         // where the library holds the table (code 0x100)
    uint32_t length = 0;          // the table's bytes
    uint32_t structures = 0;      // whole structures from its start, up to where the walk stopped
    uint32_t occupied = 0;        // the bytes they occupy
    uint16_t announced = 0;       // the entry point's structure count; 0: none
    // Where the walk stopped before the table's end, and why; nullopt when
    // the structures fill the table, or what is left holds no header or only
    // zeros (padding), or the walk had passed an end-of-table structure.
    struct Stop {
        uint32_t offset = 0;
        uint8_t type = 0, length = 0;
        uint16_t handle = 0;
        bool short_length = false;    // Length below 4; else the structure runs past the table's end
    };
    std::optional<Stop> stop;
    // The offset of the structure after the announced count (where dmidecode
    // stops), or of the first end-of-table structure if that comes first;
    // nullopt when neither is in the table.
    std::optional<uint32_t> dmidecode_end;
};

// Walks length bytes of a table; announced: its entry point's count (0: none).
TableWalk WalkTable(const uint8_t *table, uint32_t length, uint16_t announced);

// The table QUORVIX.dll read, walked; nullopt when code 0x100 names no table
// or its bytes cannot be read.
std::optional<TableWalk> WalkLibraryTable(const LibraryAccess &library, const Inventory &inv, uint16_t announced);

// The structure count of the "_DMI_" entry point code 1 delivered; 0 without one.
uint16_t EntryPointCount(const Inventory &inv);

// What a walk found wrong, each warning saying where and why; none for a
// whole table.
std::vector<std::string> TableWarnings(const TableWalk &walk);

}  // namespace inventory
