// The decoding core: the walk over a structure table, the string slot table,
// the sixteen record lists and the entry-point record that the query reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/bytes.h"
#include "decode/extent.h"

namespace quorvix {

constexpr unsigned kTypeCount = 16;   // types 0 to 15 have a decoder
constexpr unsigned kSlotCount = 255;  // string slots 1 to 255
constexpr uint32_t kEntryPointRecordSize = 15;

// Record size of structure type t (0 to 15).
uint32_t RecordSize(unsigned type);
// Offset of the link inside a record of type t: always RecordSize - 4.
inline uint32_t LinkOffset(unsigned type) { return RecordSize(type) - 4; }

// Process-wide decode state.  Written only while the library loads; read
// afterwards by the query and the aids.
struct DecodeState {
    uint8_t *heads[kTypeCount];
    uint8_t *tails[kTypeCount];
    uint32_t slots[kSlotCount + 1];   // slot 0 unused
    uint32_t slots_used;              // slots above it are all 0
    uint8_t *entry_point;             // EntryPointRecord, or null
};
extern DecodeState g_decode;

// Decodes the structure at pos (type 0 to 15, already placed by
// NextStructure) and moves pos to the next structure.  False when the heap
// is exhausted: a record whose own block could not be had is not on its
// list; one whose array could not be had is, with a null array reference
// and the fields after it zero.
bool DecodeStructure(const TableView &table, const StructureExtent &s, uint32_t &pos);

// Walks the table and decodes every structure of types 0 to 15 that lies
// inside it, in table order.  A structure that cannot be placed inside the
// table ends the walk.  When counts is not null, counts[t] grows by one for
// each structure of type t <= 15 that is met.  False when the heap was
// exhausted (the walk stops there; what was decoded before stays).
bool WalkTable(const TableView &table, uint32_t *counts);
bool WalkStructureTable(const uint8_t *start, uint32_t length);

// String number n resolved through the slot table (0 for n == 0).
inline uint32_t ResolveString(uint8_t number) { return number == 0 ? 0 : g_decode.slots[number]; }

// The first record of the list of type t, or null.
inline const uint8_t *ListHead(unsigned type) {
    return type < kTypeCount ? g_decode.heads[type] : nullptr;
}
// The link stored in a record of type t.
inline const uint8_t *RecordLink(unsigned type, const uint8_t *rec) {
    return PointerFrom<const uint8_t>(GetU32(rec + LinkOffset(type)));
}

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

// Frees every block, empties the lists, clears the slots and forgets the
// entry-point record: the state of a freshly loaded library.
void ResetDecodeState();

}  // namespace quorvix
