// Decodes a hand-built table for a test and reads the records back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "quorvix.h"

namespace quorvix::test {

// Holds an exact-size copy of a table (so the sanitizer catches any read
// past its end) and decodes it into a freshly reset state.
class Decoded {
public:
    explicit Decoded(const std::vector<uint8_t> &table) : size_(static_cast<uint32_t>(table.size())) {
        ResetDecodeState();
        bytes_.reset(new uint8_t[table.size() + (table.empty() ? 1 : 0)]);
        if (!table.empty()) std::memcpy(bytes_.get(), table.data(), table.size());
        WalkStructureTable(bytes_.get(), size_);
    }
    ~Decoded() { ResetDecodeState(); }
    Decoded(const Decoded &) = delete;
    Decoded &operator=(const Decoded &) = delete;

    const uint8_t *Table() const { return bytes_.get(); }
    uint32_t Size() const { return size_; }

    // Address of the table byte at offset off, as a record holds it.
    const char *At(uint32_t off) const { return reinterpret_cast<const char *>(bytes_.get() + off); }

    // The records of one type, in list order.
    static std::vector<const uint8_t *> List(unsigned type) {
        std::vector<const uint8_t *> out;
        for (const uint8_t *r = ListHead(type); r && out.size() < 100000; r = RecordLink(type, r)) out.push_back(r);
        return out;
    }
    static size_t Count(unsigned type) { return List(type).size(); }

    template <typename R>
    static const R &Head(unsigned type) {
        const uint8_t *h = ListHead(type);
        if (!h) throw std::runtime_error("no record of type " + std::to_string(type));
        return *reinterpret_cast<const R *>(h);
    }
    template <typename R>
    static const R &Nth(unsigned type, size_t n) {
        return *reinterpret_cast<const R *>(List(type).at(n));
    }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    uint32_t size_;
};

// The address field of a record at byte off (a string reference, a link,
// an array), kAddressSize bytes as the library wrote it.
inline uintptr_t AddressAt(const uint8_t *rec, size_t off) { return GetAddress(rec + off); }
// The string the reference at byte off of a record names (null for none).
inline const char *StringAt(const uint8_t *rec, size_t off) { return PointerFrom<const char>(AddressAt(rec, off)); }

// The string a reference names, or "(null)".
inline std::string Str(const char *s) { return s ? std::string(s) : std::string("(null)"); }

}  // namespace quorvix::test
