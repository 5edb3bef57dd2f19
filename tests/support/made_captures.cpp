/*
 * Builds captures in memory by splitting a dump fixture into entry point and table, then joining
 * the two in another layout. EntryPointOf cuts out the first half and rewrites its address and
 * checksums, DumpTable yields the second, and Cat joins them. The checksums cover the other entry
 * point fields, so SysfsEntryPoint and Smbios3Dump fill in theirs before calling EntryPointOf. The
 * dumps passed in stay unchanged, since the edits are made on copies.
 */
#include "support/made_captures.h"

#include <cstring>
#include <stdexcept>

#include "decode/bytes.h"
#include "support/fixture_tables.h"
#include "support/fixtures.h"

namespace quorvix::test {
namespace {

bool IsSmbios3(const std::vector<uint8_t> &ep) { return ep.size() >= 5 && std::memcmp(ep.data(), "_SM3_", 5) == 0; }

// Returns the byte that brings the sum of the range to 0 modulo 256: a sum of 0xF0 gives 0x10, and
// a sum of 0 gives 0x100, which the cast cuts to 0. The checksum field lies inside the range, so
// callers zero it first.
uint8_t Checksum(const std::vector<uint8_t> &b, size_t from, size_t n) {
    uint8_t sum = 0;
    for (size_t i = from; i < from + n; ++i) sum = static_cast<uint8_t>(sum + b[i]);
    return static_cast<uint8_t>(0x100 - sum);
}

// The entry point at the start of a dump fixture, its own length, with the
// table address set and the checksums made right.
std::vector<uint8_t> EntryPointOf(const std::vector<uint8_t> &dump, uint64_t address) {
    const bool v3 = IsSmbios3(dump);
    // The dump must hold at least 0x18 or 0x1F bytes, as its size is not checked here.
    std::vector<uint8_t> ep(dump.begin(), dump.begin() + (v3 ? 0x18 : 0x1F));
    if (v3) {
        PutU32(ep.data(), 0x10, static_cast<uint32_t>(address));
        PutU32(ep.data(), 0x14, static_cast<uint32_t>(address >> 32));
        ep[5] = 0;
        ep[5] = Checksum(ep, 0, 0x18);
    } else {
        PutU32(ep.data(), 0x18, static_cast<uint32_t>(address));
        // The inner checksum covers 0x10 to 0x1E and the outer one 0 to 0x1E, so the inner byte
        // must be final before the outer sum is taken.
        ep[0x15] = 0;
        ep[0x15] = Checksum(ep, 0x10, 0x0F);
        ep[4] = 0;
        ep[4] = Checksum(ep, 0, 0x1F);
    }
    return ep;
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

std::vector<uint8_t> DumpTable(const std::vector<uint8_t> &dump) {
    const ExtractedTable t = TableFromDump(dump);
    if (!t.found) throw std::runtime_error("not a dump");
    return t.bytes;
}

std::vector<uint8_t> UefiBareTable() {
    std::vector<uint8_t> table = DumpTable(ReadFixture("public/u-root/Asus-UX307LA.bin"));
    // Bytes 6 and 7 are the segment only in a type 0 structure, hence the check first; at() also
    // throws on an empty table.
    if (table.at(0) != 0) throw std::runtime_error("Asus-UX307LA's table does not start with type 0");
    table[6] = table[7] = 0;
    return table;
}

std::vector<uint8_t> ImageBytes(const std::string &path, uint32_t from, uint32_t n) {
    const std::vector<uint8_t> all = ReadFile(path);
    // Testing from first keeps the subtraction from wrapping, and no sum from + n is formed that
    // could overflow 32 bits.
    if (from > all.size() || n > all.size() - from) throw std::runtime_error(path + " is smaller");
    return std::vector<uint8_t>(all.data() + from, all.data() + from + n);
}

std::vector<uint8_t> EntryPointThenTable(const std::vector<uint8_t> &dump, uint32_t physical) {
    return Cat(EntryPointOf(dump, physical), DumpTable(dump));
}

std::vector<uint8_t> SysfsEntryPoint(const std::vector<uint8_t> &dump, uint32_t physical, uint32_t maximum) {
    std::vector<uint8_t> copy = dump;
    if (maximum && IsSmbios3(copy)) PutU32(copy.data(), 0x0C, maximum);
    return EntryPointOf(copy, physical);
}

std::vector<uint8_t> DumpWithTableAt(const std::vector<uint8_t> &dump, uint32_t offset) {
    std::vector<uint8_t> file = EntryPointOf(dump, offset);
    // An offset below the entry point's length would cut it short here. At 0x20, an "_SM_" entry
    // point of 0x1F bytes gets one zero of padding.
    file.resize(offset, 0);
    return Cat(file, DumpTable(dump));
}

std::vector<uint8_t> Smbios3Dump(const std::vector<uint8_t> &table, uint32_t maximum, uint8_t major,
                                 uint8_t minor) {
    std::vector<uint8_t> ep(0x18, 0);
    std::memcpy(ep.data(), "_SM3_", 5);
    ep[6] = 0x18;
    ep[7] = major;
    ep[8] = minor;
    ep[10] = 1;
    PutU32(ep.data(), 0x0C, maximum);
    std::vector<uint8_t> file = EntryPointOf(ep, 0x20);
    file.resize(0x20, 0);
    return Cat(file, table);
}

std::vector<uint8_t> LargeTable(uint32_t total_bytes) {
    const std::vector<uint8_t> t480 = DumpTable(ReadFixture("public/u-root/Lenovo-ThinkPad-T480.bin"));
    const std::vector<RawStructure> all = ListStructures(t480);
    const RawStructure *port = nullptr;
    for (const RawStructure &s : all)
        if (s.type == 8 && !port) port = &s;
    // The last structure must be the end-of-table one, because it is held back and appended after
    // the copies.
    if (!port || all.empty() || all.back().type != 127) throw std::runtime_error("the T480 table changed");
    const std::vector<uint8_t> one(t480.data() + port->offset, t480.data() + port->end);
    std::vector<uint8_t> out(t480.data(), t480.data() + all.back().offset);
    const std::vector<uint8_t> end(t480.data() + all.back().offset, t480.data() + all.back().end);
    // Counting the end structure makes the result reach total_bytes, overshooting by less than one
    // copy. A table already that long gets no copies. The 16-bit handle wraps to 0 after 24,576
    // copies.
    for (uint16_t handle = 0xA000; out.size() + end.size() < total_bytes; ++handle) {
        const size_t at = out.size();
        out.insert(out.end(), one.begin(), one.end());
        PutU16(out.data(), static_cast<uint32_t>(at + 2), handle);
    }
    return Cat(out, end);
}

}  // namespace quorvix::test
