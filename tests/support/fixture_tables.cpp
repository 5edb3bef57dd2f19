/*
 * Obtains SMBIOS tables from files for the tests and builds such files. Three readers cover a flat
 * memory image, a dump that starts with an entry point, and a raw firmware answer; each finds the
 * table's offset and length and returns a copy of its bytes. DumpFileFor goes the other way and
 * wraps a table in an entry point that TableFromDump can read. ListStructures splits a table into
 * its structures independently of the library's own decoder.
 */
#include "support/fixture_tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace quorvix::test {
namespace {

// Low byte first: 34 12 reads as 0x1234. at() throws std::out_of_range on a file too short for the
// field, and U32 and U64 inherit that.
uint16_t U16(const std::vector<uint8_t> &b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

uint32_t U32(const std::vector<uint8_t> &b, size_t at) {
    return static_cast<uint32_t>(U16(b, at)) | (static_cast<uint32_t>(U16(b, at + 2)) << 16);
}

uint64_t U64(const std::vector<uint8_t> &b, size_t at) {
    return static_cast<uint64_t>(U32(b, at)) | (static_cast<uint64_t>(U32(b, at + 4)) << 32);
}

bool HasAnchor(const std::vector<uint8_t> &b, size_t at, const char *anchor) {
    const size_t n = std::strlen(anchor);
    // The size is tested first, so an anchor cut off by the end of the data counts as absent.
    return b.size() >= at + n && std::memcmp(b.data() + at, anchor, n) == 0;
}

// Bytes [offset, offset + length) of a file; throws when they are not all there.
std::vector<uint8_t> ReadRange(const std::string &path, uint32_t offset, uint32_t length) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path);
    std::vector<uint8_t> out(length);
    const bool ok = std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
                    std::fread(out.data(), 1, length, f) == length;
    // Closed before the throw below, so a short read does not leak the file.
    std::fclose(f);
    if (!ok) throw std::runtime_error("short read in " + path);
    return out;
}

ExtractedTable Slice(const std::vector<uint8_t> &file, uint64_t offset, uint64_t length) {
    // Subtracting instead of adding keeps a huge 64-bit offset from wrapping past the test. In a
    // 100-byte file, offset 80 with length 30 fails because 30 > 20.
    if (offset > file.size() || length > file.size() - offset) {
        throw std::runtime_error("the entry point names a table outside the file");
    }
    ExtractedTable t;
    t.found = true;
    t.bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(offset),
                   file.begin() + static_cast<std::ptrdiff_t>(offset + length));
    return t;
}

// Returns the value that makes the range add up to 0 modulo 256, provided the checksum byte itself
// is still 0. A sum of 1F4h gives 0Ch, and F4h + 0Ch = 100h.
uint8_t ChecksumByte(const std::vector<uint8_t> &b, size_t from, size_t n) {
    unsigned sum = 0;
    for (size_t i = from; i < from + n; ++i) sum += b[i];
    return static_cast<uint8_t>(0x100u - (sum & 0xFFu));
}

}  // namespace

ExtractedTable TableFromFlatImage(const std::string &path) {
    constexpr uint32_t kBiosArea = 0xF0000;
    const std::vector<uint8_t> area = ReadRange(path, kBiosArea, 0x10000);
    // Looks at each 16-byte boundary and takes the first anchor found, without testing its
    // checksum. File offsets equal physical addresses here, so the address field is used directly
    // for the read.
    for (size_t at = 0; at + 15 <= area.size(); at += 16) {
        if (!HasAnchor(area, at, "_DMI_")) continue;
        const uint16_t length = U16(area, at + 6);
        const uint32_t address = U32(area, at + 8);
        ExtractedTable t;
        t.found = true;
        t.bytes = ReadRange(path, address, length);
        return t;
    }
    return {};
}

ExtractedTable TableFromDump(const std::vector<uint8_t> &file) {
    // The table address serves as an offset into the dump file. "_SM_" cannot match a "_SM3_"
    // file, as the fourth character differs.
    if (HasAnchor(file, 0, "_SM3_")) return Slice(file, U64(file, 0x10), U32(file, 0x0C));
    if (HasAnchor(file, 0, "_SM_") && HasAnchor(file, 0x10, "_DMI_")) {
        // These are the fields at 6 and 8 of the inner "_DMI_" part, which starts at 0x10.
        return Slice(file, U32(file, 0x18), U16(file, 0x16));
    }
    if (HasAnchor(file, 0, "_DMI_")) return Slice(file, U32(file, 0x08), U16(file, 0x06));
    return {};
}

ExtractedTable TableFromRawSmbiosData(const std::vector<uint8_t> &file) {
    // The table follows an 8-byte header whose length field is at 4. Bytes beyond that length are
    // ignored.
    return Slice(file, 8, U32(file, 4));
}

std::vector<uint8_t> DumpFileFor(const std::vector<uint8_t> &table) {
    if (table.size() > 0xFFFF) throw std::runtime_error("table too long for a legacy entry point");
    std::vector<uint8_t> f(0x20 + table.size(), 0);
    std::memcpy(f.data(), "_SM_", 4);
    f[0x05] = 0x1F;  // entry point length
    f[0x06] = 3;     // SMBIOS 3.0
    f[0x07] = 0;
    std::memcpy(f.data() + 0x10, "_DMI_", 5);
    f[0x16] = static_cast<uint8_t>(table.size());
    f[0x17] = static_cast<uint8_t>(table.size() >> 8);
    f[0x18] = 0x20;  // table at file offset 0x20
    f[0x1E] = 0x30;  // BCD revision 3.0; structure count at 0x1C stays 0
    // The inner checksum, over 0x10 to 0x1E, must come first: the outer one covers 0x00 to 0x1E
    // and so includes this byte.
    f[0x15] = ChecksumByte(f, 0x10, 0x0F);
    f[0x04] = ChecksumByte(f, 0x00, 0x1F);
    if (!table.empty()) std::memcpy(f.data() + 0x20, table.data(), table.size());
    return f;
}

// Stops at the first structure that is malformed or cut short and returns those before it. The
// type is not examined, so an end-of-table structure does not end the walk.
std::vector<RawStructure> ListStructures(const std::vector<uint8_t> &table) {
    std::vector<RawStructure> out;
    const size_t n = table.size();
    size_t pos = 0;
    while (pos + 4 <= n) {
        const uint8_t length = table[pos + 1];
        if (length < 4) break;
        // The string area ends at the first pair of zero bytes. For a structure of length 4
        // followed by 41 42 00 00, p stops at 6 and the next structure starts at 8. A length
        // reaching past the table skips the search and ends the walk.
        size_t p = pos + length;
        while (p + 1 < n && (table[p] != 0 || table[p + 1] != 0)) ++p;
        if (p + 1 >= n) break;
        out.push_back({static_cast<uint32_t>(pos), table[pos], length, U16(table, pos + 2),
                       static_cast<uint32_t>(p + 2)});
        pos = p + 2;
    }
    return out;
}

std::string UnpackedImagePath(const std::string &file_name) {
    const char *dir = std::getenv("QUORVIX_UNPACKED");
    if (!dir || !*dir) throw std::runtime_error("QUORVIX_UNPACKED is not set");
    std::string path = dir;
#if defined(_WIN32)
    // A path such as /data becomes Z:/data, so it does not depend on the current drive.
    if (path[0] == '/') path = "Z:" + path;
#endif
    return path + "/" + file_name;
}

}  // namespace quorvix::test
