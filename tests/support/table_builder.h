// Builds structure tables byte by byte, so that a test case reads like the
// structure it describes:
//
//   TableBuilder t;
//   t.Add(1, 0x0100, {1, 2, 0, 3}, {"Maker", "Model"});   // type 1, Length 8
//   t.Add(127, 0xFEFF, {}, {});
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace quorvix::test {

class TableBuilder {
public:
    // A structure: header, the bytes of its formatted area after the header
    // (Length = 4 + body size), then its string-set (two NULs when empty).
    TableBuilder &Add(uint8_t type, uint16_t handle, std::vector<uint8_t> body,
                      std::vector<std::string> strings = {}) {
        return AddWithLength(type, static_cast<uint8_t>(4 + body.size()), handle, body, strings);
    }

    // The same with a Length byte of the caller's choice (may lie).
    TableBuilder &AddWithLength(uint8_t type, uint8_t length, uint16_t handle,
                                const std::vector<uint8_t> &body,
                                const std::vector<std::string> &strings = {}) {
        bytes_.push_back(type);
        bytes_.push_back(length);
        bytes_.push_back(static_cast<uint8_t>(handle));
        bytes_.push_back(static_cast<uint8_t>(handle >> 8));
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        for (const std::string &s : strings) {
            bytes_.insert(bytes_.end(), s.begin(), s.end());
            bytes_.push_back(0);
        }
        if (strings.empty()) bytes_.push_back(0);
        bytes_.push_back(0);
        return *this;
    }

    // Raw bytes, for what a structure builder cannot say.
    TableBuilder &Raw(std::initializer_list<uint8_t> raw) {
        bytes_.insert(bytes_.end(), raw.begin(), raw.end());
        return *this;
    }
    TableBuilder &Raw(const std::vector<uint8_t> &raw) {
        bytes_.insert(bytes_.end(), raw.begin(), raw.end());
        return *this;
    }

    // Offset at which the next structure would start.
    uint32_t Offset() const { return static_cast<uint32_t>(bytes_.size()); }
    const std::vector<uint8_t> &Bytes() const { return bytes_; }
    std::vector<uint8_t> &Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Body bytes with a 16-bit value spelled out little-endian.
inline std::vector<uint8_t> Le16(uint16_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

}  // namespace quorvix::test
