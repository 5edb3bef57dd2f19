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
uint32_t g_slots[kSlotCount + 1];

void ScanStrings(const TableView &table, const StructureExtent &s) {
    const uint8_t *b = table.base;
    uint32_t p = s.pos + s.length;
    unsigned n = 0;
    while (p < s.end && b[p] != 0) {
        if (n < kSlotCount) g_slots[++n] = table.AddressOf(p);
        const void *z = std::memchr(b + p, 0, s.end - p);
        p = static_cast<uint32_t>(static_cast<const uint8_t *>(z) - b) + 1;
    }
    Clobber(g_slots);
}

}  // namespace

uint32_t LimitWalk(const TableView &table) {
    uint32_t decoded = 0;
    uint32_t pos = 0;
    while (pos < table.length) {
        StructureExtent s;
        if (!quorvix::NextStructure(table, pos, &s)) break;
        if (s.type < quorvix::kTypeCount) {
            ++decoded;
            quorvix::AllocateBlock(quorvix::RecordSize(s.type));
            switch (s.type) {
                case 4:
                    std::memset(g_slots, 0, sizeof g_slots);
                    Clobber(g_slots);
                    ScanStrings(table, s);
                    break;
                case 5:  // no strings; the handle array of (Length - 15) / 2 words
                    quorvix::AllocateBlock(s.length < 15 ? 0u : (s.length - 15u) / 2u * 2u);
                    break;
                case 11:
                case 12:  // the string array of Count references
                    ScanStrings(table, s);
                    quorvix::AllocateBlock(table.Field(s.pos, 4) * 4u);
                    break;
                case 15:
                    break;
                default:
                    ScanStrings(table, s);
                    break;
            }
        }
        pos = s.end;
    }
    return decoded;
}

}  // namespace bench
