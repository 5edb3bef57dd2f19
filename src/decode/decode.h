// The decoding core: the walk over a structure table, the string slot table,
// the record lists and the entry-point record that the query reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/bytes.h"
#include "decode/extent.h"
#include "decode/record_fields.h"

namespace quorvix {

// The number of structure types that have a record of codes 2 to 17: types
// 0 to 15, one record each, in type order (kTypeRecords).
constexpr unsigned kTypesWithTypeRecord = kTypeRecordCount;
constexpr unsigned kSlotCount = 255;               // string slots 1 to 255
constexpr uint32_t kEntryPointRecordSize = sizeof(EntryPointRecord);

// The lists: 0 to 15 hold the records of types 0 to 15 (codes 2 to 17),
// then one list per record of kDetailRecords (codes 0x100 + type), then
// the StructureRecords of types 0 to 255 (codes 0x200 to 0x2FF).
constexpr unsigned kDetailList = kTypesWithTypeRecord;
constexpr unsigned kStructureList = kDetailList + kDetailRecordCount;
constexpr unsigned kListCount = kStructureList + kStructureTypeCount;

// The description of the records of list l.
constexpr const RecordSpec &ListRecord(unsigned list) {
    return list < kDetailList ? kTypeRecords[list]
           : list < kStructureList ? kDetailRecords[list - kDetailList]
                                   : kStructureRecord;
}

// Record size of structure type t (0 to 15).
uint32_t RecordSize(unsigned type);
// Offset of the link inside a record of type t: always its last kAddressSize bytes.
inline uint32_t LinkOffset(unsigned type) { return RecordSize(type) - kAddressSize; }

// Where the table was read from, and what the load found: the source's part
// of LibraryInfoRecord (the library's version and the structure count are
// added when it is built).
struct TableInfo {
    uint8_t source;          // VexoTableSource
    uint8_t smbios_major;
    uint8_t smbios_minor;
    uint8_t smbios_docrev;
    uint8_t status;          // VexoTableStatus
    uint32_t length;         // 0 where no table was read
    uintptr_t address;
};

// Process-wide decode state.  Written only while the library loads; read
// afterwards by the query and the aids.
struct DecodeState {
    uint8_t *heads[kListCount];
    uint8_t *tails[kListCount];
    uintptr_t slots[kSlotCount + 1];  // slot 0 unused
    uint32_t slots_used;              // slots above it are all 0
    uint8_t *entry_point;             // EntryPointRecord, or null
    uint32_t visited;                 // structures the walks visited
    TableInfo table;
    uint8_t *arena;                   // the newest chunk of the arena (below)
    uint32_t arena_used;              // bytes of it handed out (its link included)
};
extern DecodeState g_decode;

// Makes the records of the structure s (already placed by NextStructure):
// the record of codes 2 to 17 for types 0 to 15, the typed record of
// kDetailRecords where its type has one, and its StructureRecord, in that
// order.  False when the heap is exhausted: a record whose own block could
// not be had is not on its list; one whose array could not be had is, with
// a null array reference and the fields after it zero, and the records
// after it are not made.
bool DecodeStructure(const TableView &table, const StructureExtent &s);

// Walks the table and makes the records of every structure that lies
// inside it, in table order.  A structure that cannot be placed inside the
// table ends the walk.  When counts is not null, counts[t] grows by one for
// each structure of type t <= 15 that is met.  False when the heap was
// exhausted (the walk stops there; what was decoded before stays).
bool WalkTable(const TableView &table, uint32_t *counts);
bool WalkStructureTable(const uint8_t *start, uint32_t length);

// String number n resolved through the slot table (0 for n == 0).
inline uintptr_t ResolveString(uint8_t number) { return number == 0 ? 0 : g_decode.slots[number]; }

// The first record of the list of type t, or null.
inline const uint8_t *ListHead(unsigned type) {
    return type < kTypesWithTypeRecord ? g_decode.heads[type] : nullptr;
}
// The link stored in a record of type t.
inline const uint8_t *RecordLink(unsigned type, const uint8_t *rec) {
    return PointerFrom<const uint8_t>(GetAddress(rec + LinkOffset(type)));
}
// The link stored in a record of list l.
inline const uint8_t *ListLink(unsigned list, const uint8_t *rec) {
    return PointerFrom<const uint8_t>(GetAddress(rec + static_cast<uint32_t>(ListRecord(list).link_offset)));
}

// The list that holds the records of query code code, or -1 for a code of
// no list (1, 0x100, and every code that has no record).
constexpr int ListOfCode(uint32_t code) {
    if (code >= 2 && code < 2 + kTypesWithTypeRecord) return static_cast<int>(code - 2);
    for (unsigned i = 0; i < kDetailRecordCount; ++i) {
        if (kDetailRecords[i].code == code) return static_cast<int>(kDetailList + i);
    }
    if (code >= VEXO_QUERY_STRUCTURE_BASE && code < VEXO_QUERY_STRUCTURE_BASE + kStructureTypeCount)
        return static_cast<int>(kStructureList + (code - VEXO_QUERY_STRUCTURE_BASE));
    return -1;
}

// The LibraryInfoRecord of this load, into out (sizeof(LibraryInfoRecord)).
void BuildLibraryInfo(uint8_t *out);

// ---- allocation ---------------------------------------------------------
// Records, handle arrays and string arrays come from the process heap
// through the platform seam.  Every block is chained into the state so that
// the reset (and the detach of a dynamic unload) can free what the load
// built; the load itself never frees anything.
struct Allocator {
    void *(*allocate)(size_t size);   // null on failure
    void (*release)(void *block);
};
// Replaces the allocator behind AllocateBlock (tests count and fail
// allocations with it); null restores the platform's heap.
void SetAllocator(const Allocator *allocator);

// A chained block of size bytes, or null when the heap is exhausted.
uint8_t *AllocateBlock(size_t size);
// Gives one block back to the allocator that provided it and unchains it.
void ReleaseBlock(uint8_t *block);
// Number of blocks currently chained (records and arrays).
size_t LiveBlockCount();

// The typed records of kDetailRecords, the StructureRecords and their
// string arrays are carved from chunks of kArenaChunk bytes (each a chained
// block): a table's thousands of them cost a few allocations, and they are
// only ever released together.  Each chunk starts with the address of the
// chunk before it.
constexpr uint32_t kArenaChunk = 16384;
// size bytes (rounded up to kAddressSize, at least kAddressSize) at a
// kAddressSize boundary, so that a string array's references are aligned,
// or null when a chunk was needed and the heap is exhausted.
uint8_t *AllocateFromArena(uint32_t size);
// Releases every chunk and forgets them.
void ReleaseArena();

// Frees every block, empties the lists, clears the slots and forgets the
// entry-point record: the state of a freshly loaded library.
void ResetDecodeState();

}  // namespace quorvix
