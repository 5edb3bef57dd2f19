// Little-endian byte helpers and the bounded view of a structure table.
//
// Nothing in the decoder casts a pointer into table memory: every field is
// read byte by byte through TableView, which answers 0 for any byte that lies
// past the end of the table, and every record byte is written through the
// Put helpers at the offset its layout gives.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quorvix {

// The records hold addresses as pointer-sized fields: 4 bytes in the x86
// DLL, 8 in the x64 one.  An address is a pointer or a uintptr_t everywhere
// in between; nothing carries one through a 32-bit integer.
constexpr uint32_t kAddressSize = sizeof(void *);
static_assert(kAddressSize == sizeof(uintptr_t), "an address fits a uintptr_t exactly");
static_assert(kAddressSize == 4 || kAddressSize == 8, "the records are built for x86 and x64");

// The table as [base, base + length).  Offsets are relative to base.
struct TableView {
    const uint8_t *base = nullptr;
    uint32_t length = 0;

    // Byte at offset off, or 0 when it lies past the end of the table.
    uint8_t At(uint32_t off) const { return off < length ? base[off] : 0; }

    // Byte at field offset field of the structure at pos (pos < length);
    // computed without forming an offset that could wrap.
    uint8_t Field(uint32_t pos, uint32_t field) const {
        return field < length - pos ? base[pos + field] : 0;
    }

    uintptr_t AddressOf(uint32_t off) const { return reinterpret_cast<uintptr_t>(base + off); }
};

inline uintptr_t AddressOf(const void *p) { return reinterpret_cast<uintptr_t>(p); }

// Only a uintptr_t converts back: an address that was carried through a
// narrower integer (GetU32 of a link, say) fails to compile in the x64
// builds instead of being cut to its low 32 bits.
template <typename T, typename Address>
inline T *PointerFrom(Address address) {
    static_assert(std::is_same_v<Address, uintptr_t>, "an address is a uintptr_t");
    return reinterpret_cast<T *>(address);
}

// An address field of a record: kAddressSize bytes, little-endian.
inline void PutAddress(uint8_t *rec, uint32_t off, uintptr_t v) {
    for (uint32_t i = 0; i < kAddressSize; ++i) rec[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uintptr_t GetAddress(const uint8_t *p) {
    uintptr_t v = 0;
    for (uint32_t i = 0; i < kAddressSize; ++i) v |= static_cast<uintptr_t>(p[i]) << (8 * i);
    return v;
}

inline void PutU16(uint8_t *rec, uint32_t off, uint32_t v) {
    rec[off] = static_cast<uint8_t>(v);
    rec[off + 1] = static_cast<uint8_t>(v >> 8);
}

inline void PutU32(uint8_t *rec, uint32_t off, uint32_t v) {
    rec[off] = static_cast<uint8_t>(v);
    rec[off + 1] = static_cast<uint8_t>(v >> 8);
    rec[off + 2] = static_cast<uint8_t>(v >> 16);
    rec[off + 3] = static_cast<uint8_t>(v >> 24);
}

inline uint16_t GetU16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t GetU32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace quorvix
