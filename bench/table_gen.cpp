// Synthetic tables: one template per type, repeated with fresh handles.
#include "table_gen.h"

#include <cstdio>

namespace bench {
namespace {

// Builds structure tables from per-type byte templates, and locates or edits the table named in a
// dump file. Both table builders go through Append, which lays down header, filler, pokes and
// strings in that order. CountStructures walks the result by the length byte and the closing pair
// of NULs, so it depends on Append ending each structure that way. ZeroTableLength lets
// TableInDump check the dump before it changes a byte.
struct Poke {
    uint8_t offset;
    uint8_t value;
};

// Length of the oldest layout, number of strings in the string-set, and the
// bytes that must say something (string numbers, counts); every other byte
// of the formatted area is filler.
struct Template {
    uint8_t length;
    uint8_t strings;
    std::vector<Poke> pokes;
};

// The type indexes the array unchecked, so it must be 0 to 15.
const Template &TemplateOf(uint8_t type) {
    static const Template kTemplates[16] = {
        {0x12, 3, {{0x04, 1}, {0x05, 2}, {0x08, 3}}},                 // BIOS
        {0x08, 4, {{0x04, 1}, {0x05, 2}, {0x06, 3}, {0x07, 4}}},      // system
        {0x08, 4, {{0x04, 1}, {0x05, 2}, {0x06, 3}, {0x07, 4}}},      // baseboard
        {0x09, 4, {{0x04, 1}, {0x06, 2}, {0x07, 3}, {0x08, 4}}},      // chassis
        {0x1A, 3, {{0x04, 1}, {0x07, 2}, {0x10, 3}}},                 // processor
        {0x13, 0, {{0x0E, 2}}},                                       // memory controller, 2 handles
        {0x0C, 1, {{0x04, 1}}},                                       // memory module
        {0x0F, 1, {{0x04, 1}}},                                       // cache
        {0x09, 2, {{0x04, 1}, {0x06, 2}}},                            // port connector
        {0x0C, 1, {{0x04, 1}}},                                       // system slot
        {0x08, 2, {{0x05, 1}, {0x07, 2}}},                            // onboard devices, 2 devices
        {0x05, 2, {{0x04, 2}}},                                       // OEM strings
        {0x05, 2, {{0x04, 2}}},                                       // configuration options
        {0x16, 2, {{0x04, 2}, {0x15, 1}}},                            // BIOS language
        {0x08, 1, {}},                                                // group associations, 1 item
        {0x14, 0, {}},                                                // event log
    };
    return kTemplates[type];
}

void Append(std::vector<uint8_t> *out, uint8_t type, uint16_t handle) {
    static const char *const kWords[] = {"Vendor", "Model-7", "1.02", "SN4711"};
    const Template &t = TemplateOf(type);
    const size_t at = out->size();
    // Growing may move the buffer, so s is taken only afterwards and is not used once the strings
    // are inserted.
    out->resize(at + t.length);
    uint8_t *s = out->data() + at;
    s[0] = type;
    s[1] = t.length;
    s[2] = static_cast<uint8_t>(handle);
    s[3] = static_cast<uint8_t>(handle >> 8);
    for (uint32_t i = 4; i < t.length; ++i) s[i] = static_cast<uint8_t>(0x40 + i);
    // Pokes go in after the filler, which would otherwise overwrite them.
    for (const Poke &p : t.pokes) s[p.offset] = p.value;
    for (uint8_t i = 0; i < t.strings; ++i) {
        const std::string w = kWords[i % 4];
        out->insert(out->end(), w.begin(), w.end());
        out->push_back(0);
    }
    // With strings, the last one's NUL and the NUL below form the closing pair; without any, both
    // must be added here.
    if (t.strings == 0) out->push_back(0);
    out->push_back(0);
}

// Measures by building one: type 0 takes 18 formatted bytes, 7 + 8 + 5 for its strings and a final
// NUL, 39 in all.
size_t StructureBytes(uint8_t type) {
    std::vector<uint8_t> one;
    Append(&one, type, 0);
    return one.size();
}

}  // namespace

std::vector<uint8_t> MixedTable(uint32_t max_bytes) {
    std::vector<uint8_t> out;
    out.reserve(max_bytes);
    const size_t kEndOfTable = 6;
    uint16_t handle = 0;
    for (uint8_t type = 0;; type = static_cast<uint8_t>((type + 1) % 16)) {
        // Room for the end structure is held back at each step: 45 bytes take one type 0 structure
        // (39 + 6), 44 take none. The first type that does not fit ends the table, even if a later
        // one is smaller.
        if (out.size() + StructureBytes(type) + kEndOfTable > max_bytes) break;
        Append(&out, type, handle++);
    }
    const uint8_t end[] = {127, 4, 0xFF, 0xFF, 0, 0};
    out.insert(out.end(), end, end + sizeof end);
    return out;
}

std::vector<uint8_t> OneTypeTable(uint8_t type, uint32_t count) {
    std::vector<uint8_t> out;
    out.reserve(count * StructureBytes(type));
    // Handles are 16 bits wide and start again at 0 after 65,536 structures.
    for (uint32_t i = 0; i < count; ++i) Append(&out, type, static_cast<uint16_t>(i));
    return out;
}

uint32_t CountStructures(const std::vector<uint8_t> &table) {
    uint32_t n = 0;
    size_t pos = 0;
    while (pos + 4 <= table.size()) {
        // The search starts past the formatted area, whose own zeros must not be taken for the
        // end.
        size_t p = pos + table[pos + 1];
        while (p + 1 < table.size() && !(table[p] == 0 && table[p + 1] == 0)) ++p;
        // A structure cut off before its two NULs is not counted.
        if (p + 1 >= table.size()) break;
        ++n;
        pos = p + 2;
    }
    // An end-of-table structure counts too, so MixedTable(45) gives 2.
    return n;
}

std::vector<uint8_t> ReadFile(const std::string &path) {
    std::vector<uint8_t> bytes;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
    return bytes;
}

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the condition so that it also happens after a short write; it can
    // also report a failed flush.
    return std::fclose(f) == 0 && ok;
}

namespace {
constexpr size_t kDmiAt = 0x10;  // "_DMI_" inside the 31-byte "_SM_" entry point
}

bool TableInDump(const std::vector<uint8_t> &dump, uint32_t *offset, uint32_t *length) {
    // The size test must come first, as it keeps the five-byte comparison inside the dump.
    if (dump.size() < kDmiAt + 15 || std::string(dump.begin() + kDmiAt, dump.begin() + kDmiAt + 5) != "_DMI_") {
        return false;
    }
    const uint8_t *d = dump.data() + kDmiAt;
    *length = static_cast<uint32_t>(d[6] | (d[7] << 8));
    *offset = static_cast<uint32_t>(d[8]) | (static_cast<uint32_t>(d[9]) << 8) |
              (static_cast<uint32_t>(d[10]) << 16) | (static_cast<uint32_t>(d[11]) << 24);
    // Subtracting after the first test avoids the wrap that offset + length could have in 32 bits.
    return *offset <= dump.size() && *length <= dump.size() - *offset;
}

bool ZeroTableLength(std::vector<uint8_t> *dump) {
    uint32_t offset = 0, length = 0;
    if (!TableInDump(*dump, &offset, &length)) return false;
    uint8_t *d = dump->data() + kDmiAt;
    d[6] = 0;
    d[7] = 0;
    // The old checksum must be cleared before summing, or it would count towards the new one.
    d[5] = 0;
    uint8_t sum = 0;
    for (int i = 0; i < 15; ++i) sum = static_cast<uint8_t>(sum + d[i]);
    // A sum of 0xF0 gives 0x10; a sum of 0 gives 0x100, which the cast cuts to 0.
    d[5] = static_cast<uint8_t>(0x100 - sum);
    return true;
}

}  // namespace bench
