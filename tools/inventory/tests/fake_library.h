// A stand-in for QUORVIX.dll: records laid out with the public header's
// packed structs in this process's memory, linked by real addresses, and a
// query function with the library's answers (including code 6's second
// buffer).  Reads succeed only inside memory the fake handed out.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "quorvix.h"
#include "reader.h"

namespace inventory::test {

inline uint32_t Addr(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

class FakeLibrary {
public:
    // Bytes that stay put for the fake's life; reads may reach them.
    template <typename T>
    T *Make() {
        blocks_.emplace_back(sizeof(T), 0);
        return reinterpret_cast<T *>(blocks_.back().data());
    }
    const char *String(const std::string &s) {
        blocks_.emplace_back(s.begin(), s.end());
        blocks_.back().push_back(0);
        return reinterpret_cast<const char *>(blocks_.back().data());
    }
    template <typename T>
    T *Array(size_t n) {
        blocks_.emplace_back(n * sizeof(T) + 1, 0);  // never empty: the address is never 0
        return reinterpret_cast<T *>(blocks_.back().data());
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
        access.read = [this](uint32_t address, void *out, uint32_t size) {
            for (const auto &b : blocks_) {
                const uint32_t base = Addr(b.data());
                if (address >= base && address - base + uint64_t{size} <= b.size()) {
                    std::memcpy(out, b.data() + (address - base), size);
                    return true;
                }
            }
            return false;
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
            ProcessorRecord *second;
            std::memcpy(&second, bytes + 35, 4);
            const auto *first = static_cast<const ProcessorRecord *>(it->second.record);
            std::memcpy(out, first, size);
            if (keep_link_value) std::memcpy(bytes + 35, &second, 4);
            if (second && first->Link) std::memcpy(second, first->Link, sizeof *second);
        }
        *count = size;
        return 1;
    }

    struct Head {
        const void *record;
        uint32_t size;
    };
    std::deque<std::vector<uint8_t>> blocks_;
    std::map<uint32_t, Head> heads_;
};

}  // namespace inventory::test
