// The sixteen decoders, written as field lists over one set of common steps.
//
// Common steps for every type: obtain the record, append it at the tail of
// its list, copy the structure header, collect the strings into the slot
// table, fill the fields, move the position.  What differs between types is
// only the layout below and the few exceptions marked in it.
#include <array>
#include <cstring>
#include <utility>

#include "decode/decode.h"

namespace quorvix {
namespace {

enum class Kind : uint8_t {
    kCopy,            // size bytes from structure offset src, as stored
    kString,          // string number at src, resolved to a reference
    kBiosExtension,   // address of structure offset 0x12 when Length > 0x12
    kHandleArray,     // type 5: (Length - 15) / 2 words from 0x0F
    kStringArray,     // types 11, 12: slots 1..Count, Count at src
};

enum class Strings : uint8_t {
    kCollect,           // the common step
    kClearThenCollect,  // type 4 empties all 255 slots first
    kNone,              // types 5 and 15 leave the slot table as it is
};

struct Field {
    Kind kind;
    uint8_t src;   // structure offset
    uint8_t dst;   // record offset
    uint8_t size;  // bytes, for kCopy
};

struct Layout {
    uint8_t record_size;
    Strings strings;
    const Field *fields;
    uint8_t field_count;
};

constexpr Field C(uint8_t src, uint8_t dst, uint8_t size) { return {Kind::kCopy, src, dst, size}; }
constexpr Field S(uint8_t src, uint8_t dst) { return {Kind::kString, src, dst, 4}; }

// Type 0, BiosRecord, 35 bytes.
constexpr Field kBios[] = {
    S(0x04, 4), S(0x05, 8), C(0x06, 12, 2), S(0x08, 14), C(0x09, 18, 1),
    C(0x0A, 19, 8), {Kind::kBiosExtension, 0x12, 27, 4},
};
// Types 1 and 2, SystemRecord and BaseboardRecord, 24 bytes.
constexpr Field kSystem[] = {S(0x04, 4), S(0x05, 8), S(0x06, 12), S(0x07, 16)};
// Type 3, ChassisRecord, 25 bytes.
constexpr Field kChassis[] = {S(0x04, 4), C(0x05, 8, 1), S(0x06, 9), S(0x07, 13), S(0x08, 17)};
// Type 4, ProcessorRecord, 39 bytes.  Processor ID is 8 bytes in stored order.
constexpr Field kProcessor[] = {
    S(0x04, 4), C(0x05, 8, 2), S(0x07, 10), C(0x08, 14, 8), S(0x10, 22),
    C(0x11, 26, 1), C(0x12, 27, 2), C(0x14, 29, 2), C(0x16, 31, 2), C(0x18, 33, 2),
};
// Type 5, MemoryControllerRecord, 23 bytes.
// Bytes 0x04 to 0x0E land in record bytes 4 to 14 unchanged.
constexpr Field kMemoryController[] = {C(0x04, 4, 11), {Kind::kHandleArray, 0x0F, 15, 4}};
// Type 6, MemoryModuleRecord, 19 bytes.
constexpr Field kMemoryModule[] = {S(0x04, 4), C(0x05, 8, 7)};
// Type 7, CacheRecord, 22 bytes.
constexpr Field kCache[] = {S(0x04, 4), C(0x05, 8, 10)};
// Type 8, PortConnectorRecord, 19 bytes.
constexpr Field kPortConnector[] = {S(0x04, 4), C(0x05, 8, 1), S(0x06, 9), C(0x07, 13, 2)};
// Type 9, SystemSlotRecord, 19 bytes.
constexpr Field kSystemSlot[] = {S(0x04, 4), C(0x05, 8, 7)};
// Type 10, OnboardDevicesRecord, 18 bytes: the first two devices.
constexpr Field kOnboardDevices[] = {C(0x04, 4, 1), S(0x05, 5), C(0x06, 9, 1), S(0x07, 10)};
// Types 11 and 12, OemStringsRecord and ConfigOptionsRecord, 13 bytes.
constexpr Field kStringList[] = {C(0x04, 4, 1), {Kind::kStringArray, 0x04, 5, 4}};
// Type 13, BiosLanguageRecord, 13 bytes.
constexpr Field kBiosLanguage[] = {C(0x04, 4, 1), S(0x15, 5)};

template <size_t N>
constexpr Layout L(uint8_t size, Strings strings, const Field (&fields)[N]) {
    return {size, strings, fields, static_cast<uint8_t>(N)};
}

constexpr Layout kLayouts[kTypeCount] = {
    L(35, Strings::kCollect, kBios),
    L(24, Strings::kCollect, kSystem),
    L(24, Strings::kCollect, kSystem),
    L(25, Strings::kCollect, kChassis),
    L(39, Strings::kClearThenCollect, kProcessor),
    L(23, Strings::kNone, kMemoryController),
    L(19, Strings::kCollect, kMemoryModule),
    L(22, Strings::kCollect, kCache),
    L(19, Strings::kCollect, kPortConnector),
    L(19, Strings::kCollect, kSystemSlot),
    L(18, Strings::kCollect, kOnboardDevices),
    L(13, Strings::kCollect, kStringList),
    L(13, Strings::kCollect, kStringList),
    L(13, Strings::kCollect, kBiosLanguage),
    {8, Strings::kCollect, nullptr, 0},
    {8, Strings::kNone, nullptr, 0},
};

// The fields of a layout write every record byte between the header and
// the link, in order and once each; the decoder relies on it to leave no
// byte of a fresh record unwritten.
constexpr bool FieldsTileTheRecord(const Layout &l) {
    uint32_t next = 4;
    for (uint8_t i = 0; i < l.field_count; ++i) {
        if (l.fields[i].dst != next) return false;
        next += l.fields[i].size;
    }
    return next + 4 == l.record_size;
}

// A layout with a field that allocates (and so may fail half-way).
constexpr bool AllocatesAnArray(const Layout &l) {
    for (uint8_t i = 0; i < l.field_count; ++i) {
        if (l.fields[i].kind == Kind::kHandleArray || l.fields[i].kind == Kind::kStringArray) return true;
    }
    return false;
}

// Slot n receives the address of the n-th string; the 256th and later
// strings are stepped over.  The walk has already found the two closing
// NULs before s.end, so every string found here ends inside the table.
void CollectStrings(const TableView &table, const StructureExtent &s) {
    const uint8_t *b = table.base;
    uint32_t p = s.pos + s.length;
    unsigned n = 0;
    while (p < s.end && b[p] != 0) {
        if (n < kSlotCount) g_decode.slots[++n] = table.AddressOf(p);
        const void *z = std::memchr(b + p, 0, s.end - p);
        p = static_cast<uint32_t>(static_cast<const uint8_t *>(z) - b) + 1;
    }
    if (n > g_decode.slots_used) g_decode.slots_used = n;
}

void Append(unsigned type, uint8_t *rec) {
    if (g_decode.tails[type]) {
        PutU32(g_decode.tails[type], LinkOffset(type), AddressOf(rec));
    } else {
        g_decode.heads[type] = rec;
    }
    g_decode.tails[type] = rec;
}

// The structure's bytes from its first to the end of the table.  A field
// byte past the end of the table reads as 0, as through TableView::Field.
struct Source {
    const uint8_t *at;  // table.base + s.pos
    uint32_t room;      // table.length - s.pos
    uint8_t Byte(uint32_t off) const { return off < room ? at[off] : 0; }
};

// Field I of type Type's layout.  The layout is a constant, so each field
// compiles to straight-line code with its offsets and size folded in.
// False when an array could not be allocated (its reference stays 0).
template <unsigned Type, size_t I>
bool FillField(const TableView &table, const StructureExtent &s, const Source &src, uint8_t *rec) {
    constexpr Field f = kLayouts[Type].fields[I];
    if constexpr (f.kind == Kind::kCopy) {
        if (static_cast<uint32_t>(f.src + f.size) <= src.room) {
            std::memcpy(rec + f.dst, src.at + f.src, f.size);
        } else {
            for (uint32_t i = 0; i < f.size; ++i) rec[f.dst + i] = src.Byte(f.src + i);
        }
    } else if constexpr (f.kind == Kind::kString) {
        PutU32(rec, f.dst, ResolveString(src.Byte(f.src)));
    } else if constexpr (f.kind == Kind::kBiosExtension) {
        PutU32(rec, f.dst, s.length > f.src ? table.AddressOf(s.pos + f.src) : 0);
    } else if constexpr (f.kind == Kind::kHandleArray) {
        const uint32_t n = s.length < 15 ? 0 : (s.length - 15u) / 2u;
        uint8_t *handles = AllocateBlock(n * 2u);
        if (!handles) return false;
        PutU32(rec, f.dst, AddressOf(handles));
        for (uint32_t i = 0; i < n * 2u; ++i) handles[i] = src.Byte(f.src + i);
    } else {
        static_assert(f.kind == Kind::kStringArray, "every field kind is handled");
        const uint8_t count = src.Byte(f.src);
        uint8_t *array = AllocateBlock(count * 4u);
        if (!array) return false;
        PutU32(rec, f.dst, AddressOf(array));
        for (uint32_t i = 0; i < count; ++i) PutU32(array, i * 4u, g_decode.slots[i + 1]);
    }
    return true;
}

// The fields in layout order; the first that fails ends the fill.
template <unsigned Type, size_t... I>
bool FillFields(const TableView &table, const StructureExtent &s, [[maybe_unused]] uint8_t *rec,
                std::index_sequence<I...>) {
    [[maybe_unused]] const Source src = {table.base + s.pos, table.length - s.pos};
    return (FillField<Type, I>(table, s, src, rec) && ...);
}

// The common steps for one type; kDecoders holds one instance per type.
template <unsigned Type>
bool DecodeAs(const TableView &table, const StructureExtent &s) {
    constexpr Layout layout = kLayouts[Type];
    static_assert(FieldsTileTheRecord(layout), "a layout leaves a record byte unwritten or writes one twice");
    uint8_t *rec = AllocateBlock(layout.record_size);
    if (!rec) return false;
    if constexpr (AllocatesAnArray(layout)) {
        // Zeroed first, so a second allocation that fails leaves a null
        // array reference behind rather than stale heap bytes.
        std::memset(rec, 0, layout.record_size);
    } else {
        // The header and the fields write every other byte.
        PutU32(rec, layout.record_size - 4u, 0);
    }
    Append(Type, rec);
    std::memcpy(rec, table.base + s.pos, 4);
    if constexpr (layout.strings == Strings::kClearThenCollect) {
        // Slots above slots_used are 0 already, so this empties all 255.
        // (Clearing the whole table each time also stalls the slot reads
        // that follow it.)
        std::memset(g_decode.slots + 1, 0, g_decode.slots_used * sizeof g_decode.slots[0]);
        g_decode.slots_used = 0;
    }
    if constexpr (layout.strings != Strings::kNone) CollectStrings(table, s);
    return FillFields<Type>(table, s, rec, std::make_index_sequence<layout.field_count>());
}

using Decoder = bool (*)(const TableView &table, const StructureExtent &s);

template <size_t... T>
constexpr std::array<Decoder, kTypeCount> MakeDecoders(std::index_sequence<T...>) {
    return {{DecodeAs<T>...}};
}

constexpr std::array<Decoder, kTypeCount> kDecoders = MakeDecoders(std::make_index_sequence<kTypeCount>());

}  // namespace

uint32_t RecordSize(unsigned type) { return type < kTypeCount ? kLayouts[type].record_size : 0; }

bool DecodeStructure(const TableView &table, const StructureExtent &s, uint32_t &pos) {
    const bool ok = kDecoders[s.type](table, s);
    pos = s.end;
    return ok;
}

}  // namespace quorvix
