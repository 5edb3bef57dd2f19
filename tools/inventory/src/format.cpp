/*
 * Turns numbers and raw bytes into the text forms the reports share: hex numbers, hex dumps,
 * quoted strings and UTF-8. The functions keep no state, and the vector and string forms of
 * SpacedHex hand their bytes to the pointer form.
 */
#include "format.h"

#include <cstdio>

namespace inventory {

std::string HexNumber(uint32_t value, size_t size) {
    // Enough for size 4: "0x", eight digits and the terminator take 11 bytes. size sets only the
    // least number of digits, so 0x104 at size 1 still gives "0x104".
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", static_cast<int>(2 * size), value);
    return buf;
}

std::string CodeText(uint32_t code) { return code > 17 ? HexNumber(code, 2) : std::to_string(code); }

std::string HexAndDecimal(uint32_t value, size_t size) {
    return HexNumber(value, size) + " (" + std::to_string(value) + ")";
}

std::string SpacedHex(const uint8_t *bytes, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        if (i) out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string SpacedHex(const std::vector<uint8_t> &bytes) { return SpacedHex(bytes.data(), bytes.size()); }

std::string SpacedHex(const std::string &bytes) {
    return SpacedHex(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

std::string CompactHex(const uint8_t *bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string QuotedText(const std::string &bytes) {
    std::string out = "\"";
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The quote and the backslash are escaped too, so a bare quote can only end the text and a
        // backslash always starts an \xNN.
        if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", b);
            out += esc;
        }
    }
    return out + "\"";
}

std::string Latin1ToUtf8(const std::string &bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // The top two bits go into the lead byte and the low six into the second: 0xE9 becomes
            // C3 A9.
            out += static_cast<char>(0xC0 | b >> 6);
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

}  // namespace inventory
