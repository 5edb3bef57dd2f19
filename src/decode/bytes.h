// Little-endian byte helpers and the bounded view of a structure table.
//
// Nothing in the decoder casts a pointer into table memory: every field is
// read byte by byte through TableView, which answers 0 for any byte that lies
// past the end of the table, and every record byte is written through the
// Put helpers at the offset its layout gives.
#pragma once

#include <cstdint>
#include <cstring>

namespace quorvix {

static_assert(sizeof(void *) == 4, "the records hold 32-bit addresses");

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

    uint32_t AddressOf(uint32_t off) const {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base + off));
    }
};

inline uint32_t AddressOf(const void *p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

template <typename T>
inline T *PointerFrom(uint32_t address) {
    return reinterpret_cast<T *>(static_cast<uintptr_t>(address));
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
