// Small text helpers shared by the reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inventory {

// "0x1F" for size 1, "0x001F" for size 2, "0x0000001F" for size 4.
std::string HexNumber(uint32_t value, size_t size);

// A query code as the reports name it: "6" for codes 1 to 17, "0x0104" above.
std::string CodeText(uint32_t code);

// "0x1F (31)".
std::string HexAndDecimal(uint32_t value, size_t size);

// "80 98 8B" (upper case, space separated); "" for no bytes.
std::string SpacedHex(const uint8_t *bytes, size_t n);
std::string SpacedHex(const std::vector<uint8_t> &bytes);
std::string SpacedHex(const std::string &bytes);

// "80988b" (lower case, no separator), as the JSON document holds raw bytes.
std::string CompactHex(const uint8_t *bytes, size_t n);

// The bytes in double quotes, printable ASCII as is and every other byte,
// '"' and '\' as \xNN.
std::string QuotedText(const std::string &bytes);

// Every byte as the Unicode character of the same number (Latin-1), in UTF-8.
std::string Latin1ToUtf8(const std::string &bytes);

}  // namespace inventory
