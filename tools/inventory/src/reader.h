// Reads everything QUORVIX.dll offers through its one export: code 1, the
// first record of codes 2 to 17 and every further record along the links,
// the strings, handle arrays and string arrays the records refer to, and
// code 6 a second time through its second-buffer protocol.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "inventory.h"

namespace inventory {

struct LibraryAccess {
    // VEXOIoControl(code, 0, 0, out, size, count).
    std::function<int(uint32_t code, void *out, uint32_t size, uint32_t *count)> query;
    // Copies size bytes at a library address; false when they are not readable.
    std::function<bool(uint32_t address, void *out, uint32_t size)> read;
    // The table the library holds (code 0x100, or code 1's table address and
    // length), in which every string it refers to lies: a string is copied
    // up to the table's end at most.  Length 0: not known, a string is
    // copied up to its NUL or to memory that cannot be read.
    uint32_t table_address = 0, table_length = 0;
};
// Most records followed along one list before the tool calls it a cycle.
constexpr size_t kMaxRecordsPerType = 65536;

Inventory ReadInventory(const LibraryAccess &library);

// Code 0x100 and the StructureRecords of every type into inv (part of
// ReadInventory; library_reader.cpp).
void ReadLibraryInfo(const LibraryAccess &library, Inventory &inv);
void ReadStructures(const LibraryAccess &library, Inventory &inv);

// VEXOIoControl(code) into buffer, of the buffer's size; false when it
// delivers nothing, a warning in inv when it delivers another size.
bool QueryRecord(const LibraryAccess &library, uint32_t code, std::vector<uint8_t> &buffer, Inventory &inv);

// The size bytes at next, the link of the count-th record of the list
// named name (seen: the links followed so far).  false, with a warning in
// inv, when the links loop (an address seen before, or too many records)
// or the link leads to memory that cannot be read.
bool ReadLinked(const LibraryAccess &library, const std::string &name, uint32_t next, size_t count,
                uint32_t size, std::set<uint32_t> &seen, std::vector<uint8_t> &raw, Inventory &inv);

// A record of the described layout with what its fields refer to.
Record MakeRecord(const LibraryAccess &library, const RecordSpec &layout, Source source, uint32_t address,
                  std::vector<uint8_t> raw);

// size bytes at address into out (empty for 0 bytes); false when unreadable.
bool ReadBytes(const LibraryAccess &library, uint32_t address, uint32_t size, std::vector<uint8_t> &out);

// count string references at address, each string copied (nullopt for a 0
// reference); false when the array cannot be read (also at address 0).
bool ReadStringArray(const LibraryAccess &library, uint32_t address, uint32_t count,
                     std::vector<std::optional<StringValue>> &strings);

// Copies the NUL-terminated string at address through read, within the
// table where it is known.
StringValue ReadString(const LibraryAccess &library, uint32_t address);

}  // namespace inventory
