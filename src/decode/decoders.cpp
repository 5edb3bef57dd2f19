// The decoders, derived from the field lists of decode/record_fields.h over
// one set of common steps.
//
// Common steps for every record: obtain it, append it at the tail of its
// list, fill the fields in list order (the structure header first), move
// on.  What differs between records is only their field list and the two
// rules of their description: how strings resolve (StringRule) and which
// structure bytes a field may take (FieldReads).  The exceptions of codes 2
// to 17 (type 4 clears the slots, types 5 and 15 collect nothing, 11 and 12
// copy slots, 5 builds its handle array) are those rules and kinds.
#include <array>
#include <cstring>
#include <utility>

#include "decode/decode.h"

namespace quorvix {
namespace {

// ---- runs: the field lists as the decoder executes them -------------------

enum class Op : uint8_t {
    kCopy,            // size bytes from structure offset src, as stored
    kString,          // string number at src, resolved to a reference
    kBiosExtension,   // address of structure offset src when Length > src
    kHandleArray,     // type 5: (Length - 15) / 2 words from src
    kStringArray,     // Count references, Count at record byte dst - 1
    kFormatted,       // address of the structure's first byte
    kStringCount,     // the structure's own string count
};

struct Run {
    Op op;
    uint8_t src;    // structure offset
    uint8_t dst;    // record offset
    uint8_t size;   // bytes
    uint8_t first;  // its first field in the list
    uint8_t fields; // fields merged into it
};

constexpr Op OpOf(FieldKind kind) {
    switch (kind) {
        case FieldKind::kString: return Op::kString;
        case FieldKind::kBiosExtension: return Op::kBiosExtension;
        case FieldKind::kHandleArray: return Op::kHandleArray;
        case FieldKind::kStringArray: return Op::kStringArray;
        case FieldKind::kFormatted: return Op::kFormatted;
        case FieldKind::kStringCount: return Op::kStringCount;
        default: return Op::kCopy;
    }
}

constexpr size_t kMaxRuns = 64;
struct Runs {
    Run run[kMaxRuns];
    size_t count;
};

// The fields in list order.  Copies that follow each other in the
// structure and in the record merge into one run (the header's three
// fields become one 4-byte copy).  A run of fields read only inside the
// formatted area remembers its fields, for a structure whose Length ends
// inside the run.
constexpr Runs MakeRuns(const RecordSpec &r) {
    Runs out{};
    for (uint8_t i = 0; i < r.field_count; ++i) {
        const FieldSpec &f = r.fields[i];
        const Run run = {OpOf(f.kind), static_cast<uint8_t>(f.structure_offset < 0 ? 0 : f.structure_offset),
                         f.record_offset, f.width, i, 1};
        if (out.count > 0 && run.op == Op::kCopy) {
            Run &last = out.run[out.count - 1];
            if (last.op == Op::kCopy && last.src + last.size == run.src && last.dst + last.size == run.dst) {
                last.size = static_cast<uint8_t>(last.size + run.size);
                ++last.fields;
                continue;
            }
        }
        out.run[out.count++] = run;
    }
    return out;
}

// Decoder I makes the records of list I's description: 0 to 15 (types 0 to
// 15), then the detail records, then the StructureRecord.
constexpr unsigned kDecoderCount = kStructureList + 1;
template <unsigned I>
inline constexpr Runs kRuns = MakeRuns(ListRecord(I));

constexpr bool AllocatesAnArray(const Runs &runs) {
    for (size_t i = 0; i < runs.count; ++i) {
        if (runs.run[i].op == Op::kHandleArray || runs.run[i].op == Op::kStringArray) return true;
    }
    return false;
}

// ---- strings ---------------------------------------------------------------

// The structure's own strings: the first 255 of its string-set.  The walk
// has already found the two closing NULs before s.end, so every string
// found here ends inside the table.
struct OwnStrings {
    uintptr_t address[kSlotCount];
    uint32_t count;
};

void FindOwnStrings(const TableView &table, const StructureExtent &s, OwnStrings &own) {
    uint32_t n = 0;
    own.count = ForEachString(table, s, kSlotCount, [&](uint32_t at, uint32_t) { own.address[n++] = table.AddressOf(at); });
}

// Slot n receives the address of the n-th string; the 256th and later
// strings are stepped over.
void CollectStrings(const OwnStrings &own) {
    std::memcpy(g_decode.slots + 1, own.address, own.count * sizeof own.address[0]);
    if (own.count > g_decode.slots_used) g_decode.slots_used = own.count;
}

// ---- the common steps --------------------------------------------------------

void Append(unsigned list, uint8_t *rec) {
    if (g_decode.tails[list]) {
        PutAddress(g_decode.tails[list], static_cast<uint32_t>(ListRecord(list).link_offset), AddressOf(rec));
    } else {
        g_decode.heads[list] = rec;
    }
    g_decode.tails[list] = rec;
}

// The structure's bytes from its first to the end of the table.  A field
// byte past the end of the table reads as 0, as through TableView::Field.
struct Source {
    const uint8_t *at;  // table.base + s.pos
    uint32_t room;      // table.length - s.pos
    uint8_t Byte(uint32_t off) const { return off < room ? at[off] : 0; }
};

struct Structure {
    const TableView &table;
    const StructureExtent &s;
    const Source src;
    const OwnStrings &own;
};

// Run J of decoder I.  The runs are constants, so each compiles to
// straight-line code with its offsets and size folded in.  False when an
// array could not be allocated (its reference stays 0).
template <unsigned I, size_t J>
bool FillRun(const Structure &st, uint8_t *rec) {
    constexpr RecordSpec record = ListRecord(I);
    constexpr Run r = kRuns<I>.run[J];
    constexpr bool within = record.reads == FieldReads::kWithinLength;
    constexpr bool own = record.strings == StringRule::kOwn;
    const Source &src = st.src;
    if constexpr (r.op == Op::kCopy) {
        // The walk placed the structure with Length >= 4: its header is inside.
        if (within && r.src + r.size > 4 && r.src + r.size > st.s.length) {
            // The fields of the run that lie wholly inside, then zeros.
            uint32_t inside = 0;
            for (uint32_t k = r.first; k < r.first + r.fields; ++k) {
                const FieldSpec &f = record.fields[k];
                if (static_cast<uint32_t>(f.structure_offset) + f.width > st.s.length) break;
                inside += f.width;
            }
            std::memcpy(rec + r.dst, src.at + r.src, inside);
            std::memset(rec + r.dst + inside, 0, r.size - inside);
        } else if (static_cast<uint32_t>(r.src + r.size) <= src.room) {
            std::memcpy(rec + r.dst, src.at + r.src, r.size);
        } else {
            for (uint32_t i = 0; i < r.size; ++i) rec[r.dst + i] = src.Byte(r.src + i);
        }
    } else if constexpr (r.op == Op::kString) {
        const uint8_t number = within && r.src >= st.s.length ? 0 : src.Byte(r.src);
        uintptr_t ref = 0;
        if constexpr (own) {
            if (number != 0 && number <= st.own.count) ref = st.own.address[number - 1];
        } else {
            ref = ResolveString(number);
        }
        PutAddress(rec, r.dst, ref);
    } else if constexpr (r.op == Op::kBiosExtension) {
        PutAddress(rec, r.dst, st.s.length > r.src ? st.table.AddressOf(st.s.pos + r.src) : 0);
    } else if constexpr (r.op == Op::kFormatted) {
        PutAddress(rec, r.dst, st.table.AddressOf(st.s.pos));
    } else if constexpr (r.op == Op::kStringCount) {
        rec[r.dst] = static_cast<uint8_t>(st.own.count);
    } else if constexpr (r.op == Op::kHandleArray) {
        const uint32_t n = BytesToEnd(st.s.length, r.src) / 2u;
        uint8_t *handles = AllocateBlock(n * 2u);
        if (!handles) return false;
        PutAddress(rec, r.dst, AddressOf(handles));
        for (uint32_t i = 0; i < n * 2u; ++i) handles[i] = src.Byte(r.src + i);
    } else {
        static_assert(r.op == Op::kStringArray, "every run is handled");
        static_assert(r.dst > 0, "the count is the record byte before the array");
        const uint8_t count = rec[r.dst - 1];
        uint8_t *array = own ? AllocateFromArena(count * kAddressSize) : AllocateBlock(count * kAddressSize);
        if (!array) return false;
        PutAddress(rec, r.dst, AddressOf(array));
        const uintptr_t *from = own ? st.own.address : g_decode.slots + 1;
        std::memcpy(array, from, count * kAddressSize);
    }
    return true;
}

// The runs in order; the first that fails ends the fill.
template <unsigned I, size_t... J>
bool FillRuns(const Structure &st, uint8_t *rec, std::index_sequence<J...>) {
    return (FillRun<I, J>(st, rec) && ...);
}

// The common steps for one record; list is I, or for a StructureRecord the
// list of the structure's type.
template <unsigned I>
bool DecodeAs(const Structure &st, unsigned list) {
    constexpr RecordSpec record = ListRecord(I);
    constexpr Runs runs = kRuns<I>;
    static_assert(runs.count <= kMaxRuns, "more runs than a record holds");
    // Codes 2 to 17 have a block each (ReleaseRecords gives back each list's
    // first); the typed records of kDetailRecords come from the arena.
    uint8_t *rec = I < kDetailList ? AllocateBlock(record.size) : AllocateFromArena(record.size);
    if (!rec) return false;
    if constexpr (AllocatesAnArray(runs)) {
        // Zeroed first, so a second allocation that fails leaves a null
        // array reference behind rather than stale heap bytes.
        std::memset(rec, 0, record.size);
    } else {
        // The runs write every other byte (the lists tile their records).
        PutAddress(rec, static_cast<uint32_t>(record.link_offset), 0);
    }
    Append(list, rec);
    if constexpr (record.strings == StringRule::kClearThenCollect) {
        // Slots above slots_used are 0 already, so this empties all 255.
        // (Clearing the whole table each time also stalls the slot reads
        // that follow it.)
        std::memset(g_decode.slots + 1, 0, g_decode.slots_used * sizeof g_decode.slots[0]);
        g_decode.slots_used = 0;
    }
    if constexpr (record.strings == StringRule::kCollect || record.strings == StringRule::kClearThenCollect)
        CollectStrings(st.own);
    return FillRuns<I>(st, rec, std::make_index_sequence<runs.count>());
}

using Decoder = bool (*)(const Structure &st, unsigned list);

template <size_t... I>
constexpr std::array<Decoder, sizeof...(I)> MakeDecoders(std::index_sequence<I...>) {
    return {{DecodeAs<I>...}};
}

constexpr std::array<Decoder, kDecoderCount> kDecoders = MakeDecoders(std::make_index_sequence<kDecoderCount>());

// The detail list of structure type t, or 0 when t has none.
constexpr std::array<uint8_t, kStructureTypeCount> MakeDetailLists() {
    std::array<uint8_t, kStructureTypeCount> lists{};
    for (unsigned i = 0; i < kDetailRecordCount; ++i) {
        lists[static_cast<size_t>(kDetailRecords[i].type)] = static_cast<uint8_t>(kDetailList + i);
    }
    return lists;
}
constexpr std::array<uint8_t, kStructureTypeCount> kDetailLists = MakeDetailLists();

}  // namespace

uint32_t RecordSize(unsigned type) {
    return type < kTypesWithTypeRecord ? kTypeRecords[type].size : 0;
}

bool DecodeStructure(const TableView &table, const StructureExtent &s) {
    OwnStrings own;
    FindOwnStrings(table, s, own);
    const Structure st = {table, s, {table.base + s.pos, table.length - s.pos}, own};
    if (s.type < kTypesWithTypeRecord && !kDecoders[s.type](st, s.type)) return false;
    const unsigned detail = kDetailLists[s.type];
    if (detail != 0 && !kDecoders[detail](st, detail)) return false;
    return kDecoders[kStructureList](st, kStructureList + s.type);
}

}  // namespace quorvix
