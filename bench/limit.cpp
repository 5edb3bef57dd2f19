#include "limit.h"

#include <cstring>

#include "clobber.h"
#include "decode/decode.h"

namespace bench {
namespace {

using quorvix::kSlotCount;
using quorvix::StructureExtent;
using quorvix::TableView;

// Nothing reads g_slots: Clobber after each scan and each clear keeps the
// compiler from dropping the stores, and with them the work that feeds them.
uintptr_t g_slots[kSlotCount + 1];

// Scans the string-set once into the slots; the number of its strings.
uint32_t ScanStrings(const TableView &table, const StructureExtent &s) {
    const uint8_t *b = table.base;
    uint32_t p = s.pos + s.length;
    unsigned n = 0;
    while (p < s.end && b[p] != 0) {
        if (n < kSlotCount) g_slots[++n] = table.AddressOf(p);
        const void *z = std::memchr(b + p, 0, s.end - p);
        p = static_cast<uint32_t>(static_cast<const uint8_t *>(z) - b) + 1;
    }
    Clobber(g_slots);
    return n;
}

// The detail record of structure type t, or null.
const quorvix::RecordSpec *DetailOf(uint8_t type) {
    for (const quorvix::RecordSpec &r : quorvix::kDetailRecords) {
        if (r.type == type) return &r;
    }
    return nullptr;
}

// The handle or string array that record makes.
void AllocateArrays(const quorvix::RecordSpec &record, const TableView &table, const StructureExtent &s) {
    for (uint8_t i = 0; i < record.field_count; ++i) {
        const quorvix::FieldKind kind = record.fields[i].kind;
        if (kind == quorvix::FieldKind::kHandleArray) {
            quorvix::AllocateBlock(quorvix::BytesToEnd(s.length, record.fields[i].structure_offset) / 2u * 2u);
        } else if (kind == quorvix::FieldKind::kStringArray) {
            // Count references; the Count is the structure byte the field before holds.
            const int16_t count_at = record.fields[i - 1].structure_offset;
            quorvix::AllocateBlock(table.Field(s.pos, static_cast<uint32_t>(count_at)) * quorvix::kAddressSize);
        }
    }
}

}  // namespace

uint32_t LimitWalk(const TableView &table) {
    uint32_t decoded = 0;
    uint32_t pos = 0;
    while (pos < table.length) {
        StructureExtent s;
        if (!quorvix::NextStructure(table, pos, &s)) break;
        if (s.type < quorvix::kTypesWithTypeRecord) {
            ++decoded;
            const quorvix::RecordSpec &record = quorvix::kTypeRecords[s.type];
            quorvix::AllocateBlock(record.size);
            if (record.strings == quorvix::StringRule::kClearThenCollect) {
                std::memset(g_slots, 0, sizeof g_slots);
                Clobber(g_slots);
            }
            AllocateArrays(record, table, s);
        }
        // Every structure: one scan of its strings, its typed record of
        // kDetailRecords where its type has one, its StructureRecord and
        // that record's string array.
        const uint32_t strings = ScanStrings(table, s);
        if (const quorvix::RecordSpec *detail = DetailOf(s.type)) quorvix::AllocateFromArena(detail->size);
        quorvix::AllocateFromArena(quorvix::kStructureRecord.size);
        quorvix::AllocateFromArena(strings * 4u);
        pos = s.end;
    }
    return decoded;
}

}  // namespace bench
