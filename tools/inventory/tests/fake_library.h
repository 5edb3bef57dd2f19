// A stand-in for QUORVIX.dll: records laid out with the public header's
// packed structs in this process's memory (above 4 GiB at 8-byte pointers:
// high_blocks.h), linked by real addresses, and a query function with the
// library's answers (including code 6's second buffer).  Reads succeed only
// inside the blocks the fake handed out.
#pragma once

#include <cstdint>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "decode/bytes.h"
#include "high_blocks.h"
#include "quorvix.h"
#include "reader.h"

namespace inventory::test {

inline uintptr_t Addr(const void *p) { return reinterpret_cast<uintptr_t>(p); }

class FakeLibrary {
public:
    // Bytes that stay put for the fake's life; reads may reach them.
    template <typename T>
    T *Make() {
        return reinterpret_cast<T *>(Block(sizeof(T)));
    }
    const char *String(const std::string &s) {
        uint8_t *bytes = Block(s.size() + 1);
        std::memcpy(bytes, s.data(), s.size());
        return reinterpret_cast<const char *>(bytes);
    }
    template <typename T>
    T *Array(size_t n) {
        return reinterpret_cast<T *>(Block(n * sizeof(T) + 1));  // never empty: the address is never 0
    }
    // Whether size bytes at address lie within one block.
    bool Holds(uintptr_t address, uint64_t size) const {
        for (const Piece &b : blocks_) {
            const uintptr_t base = Addr(b.bytes);
            if (address >= base && address - base + size <= b.size) return true;
        }
        return false;
    }

    void SetHead(uint32_t code, const void *record, uint32_t size) { heads_[code] = {record, size}; }

    // The processor protocol as the library implements it; a fault can be
    // chosen to see the tool report it.
    bool keep_link_value = true;

    LibraryAccess Access() {
        LibraryAccess access;
        access.query = [this](uint32_t code, void *out, uint32_t size, uint32_t *count) {
            return Query(code, out, size, count);
        };
        access.read = [this](uintptr_t address, void *out, uint32_t size) {
            if (!Holds(address, size)) return false;
            std::memcpy(out, quorvix::PointerFrom<const uint8_t>(address), size);
            return true;
        };
        return access;
    }

private:
    int Query(uint32_t code, void *out, uint32_t size, uint32_t *count) {
        auto it = heads_.find(code);
        if (it == heads_.end() || it->second.size != size) return 0;
        auto *bytes = static_cast<uint8_t *>(out);
        if (code != VEXO_QUERY_PROCESSOR) {
            std::memcpy(out, it->second.record, size);
        } else {
            constexpr size_t kLink = offsetof(ProcessorRecord, Link);
            ProcessorRecord *second;
            std::memcpy(&second, bytes + kLink, sizeof second);
            const auto *first = static_cast<const ProcessorRecord *>(it->second.record);
            std::memcpy(out, first, size);
            if (keep_link_value) std::memcpy(bytes + kLink, &second, sizeof second);
            if (second && first->Link) std::memcpy(second, first->Link, sizeof *second);
        }
        *count = size;
        return 1;
    }

    uint8_t *Block(size_t size) {
        blocks_.push_back({memory_.Take(size), size});
        return blocks_.back().bytes;
    }

    struct Head {
        const void *record;
        uint32_t size;
    };
    struct Piece {
        uint8_t *bytes;
        size_t size;
    };
    HighBlocks memory_;
    std::vector<Piece> blocks_;
    std::map<uint32_t, Head> heads_;
};

}  // namespace inventory::test
