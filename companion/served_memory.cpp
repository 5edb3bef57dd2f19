#include "served_memory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vexohwio {
namespace {

uint32_t U16(const uint8_t *p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t *p) { return U16(p) | (U16(p + 2) << 16); }

void Put16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t *p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Makes the bytes [from, from + count) sum to 0 by choosing the byte at
// checksum_at (which lies among them).
void FixChecksum(uint8_t *p, size_t from, size_t count, size_t checksum_at) {
    p[checksum_at] = 0;
    uint8_t sum = 0;
    for (size_t i = from; i < from + count; ++i) sum = static_cast<uint8_t>(sum + p[i]);
    p[checksum_at] = static_cast<uint8_t>(0x100 - sum);
}

Region BiosAreaWith(const uint8_t *entry_point, size_t length) {
    Region area;
    area.base = kBiosAreaBase;
    area.bytes.assign(kBiosAreaSize, 0);
    std::memcpy(area.bytes.data(), entry_point, std::min<size_t>(length, kBiosAreaSize));
    return area;
}

// The table in whole pages at kServedTableBase (at least one, so that a
// table of 0 bytes still has an address); the rest of the last page is 0.
Region TableRegion(const uint8_t *table, uint32_t length) {
    Region r;
    r.base = kServedTableBase;
    const uint32_t pages = length / kPageSize + 1;
    r.bytes.assign(static_cast<size_t>(pages) * kPageSize, 0);
    if (length) std::memcpy(r.bytes.data(), table, length);
    return r;
}

bool StartsWith(const std::vector<uint8_t> &file, const char *anchor) {
    const size_t n = std::strlen(anchor);
    return file.size() >= n && std::memcmp(file.data(), anchor, n) == 0;
}

}  // namespace

const uint8_t *ServedMemory::Find(uint32_t physical, uint32_t length) const {
    if (static_cast<uint64_t>(physical) + length > 0x100000000ull) return nullptr;
    for (const Region &r : regions) {
        if (physical < r.base || r.bytes.empty()) continue;
        const uint64_t offset = physical - r.base;
        if (offset + length <= r.bytes.size()) return r.bytes.data() + offset;
    }
    return nullptr;
}

uint32_t MappingSet::Map(const ServedMemory &memory, uint32_t physical, uint32_t length) {
    const uint8_t *p = memory.Find(physical, length);
    if (!p) return 0;
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    live_.push_back(address);
    return address;
}

bool MappingSet::Unmap(uint32_t address) {
    const auto it = std::find(live_.begin(), live_.end(), address);
    if (it == live_.end()) return false;
    live_.erase(it);
    return true;
}

LegacyTable CutForLegacyEntryPoint(const uint8_t *table, uint32_t length) {
    LegacyTable out;
    uint32_t pos = 0;
    uint32_t structures = 0;
    while (pos < length && length - pos >= 4) {
        const uint32_t formatted = table[pos + 1];
        if (formatted < 4 || formatted > length - pos) break;
        // The two NULs that end the string-set, at or after the formatted area.
        uint32_t end = 0;
        for (uint32_t i = pos + formatted; i + 1 < length; ++i) {
            if (table[i] == 0 && table[i + 1] == 0) {
                end = i + 2;
                break;
            }
        }
        if (end == 0) break;
        if (length > kLegacyTableLimit && end > kLegacyTableLimit) break;
        ++structures;
        pos = end;
    }
    if (length > kLegacyTableLimit) {
        out.length = pos;
    } else {
        out.length = length;
    }
    out.structures = static_cast<uint16_t>(std::min<uint32_t>(structures, 0xFFFF));
    return out;
}

std::vector<uint8_t> MakeDmiEntryPoint(uint16_t table_length, uint32_t table_address,
                                       uint16_t structures, uint8_t bcd_revision) {
    std::vector<uint8_t> ep(15, 0);
    std::memcpy(ep.data(), "_DMI_", 5);
    Put16(&ep[6], table_length);
    Put32(&ep[8], table_address);
    Put16(&ep[12], structures);
    ep[14] = bcd_revision;
    FixChecksum(ep.data(), 0, ep.size(), 5);
    return ep;
}

ServedMemory SynthesizeFromFirmwareTable(const uint8_t *answer, uint32_t written) {
    ServedMemory memory;
    if (!answer || written < kRawHeaderSize) return memory;
    const uint32_t present = written - kRawHeaderSize;
    const uint32_t length = std::min(U32(answer + 4), present);
    const uint8_t *table = answer + kRawHeaderSize;
    const LegacyTable cut = CutForLegacyEntryPoint(table, length);
    const auto bcd = static_cast<uint8_t>(((answer[1] & 0x0F) << 4) | (answer[2] & 0x0F));
    const std::vector<uint8_t> ep =
        MakeDmiEntryPoint(static_cast<uint16_t>(cut.length), kServedTableBase, cut.structures, bcd);
    memory.regions.push_back(BiosAreaWith(ep.data(), ep.size()));
    memory.regions.push_back(TableRegion(table, cut.length));
    return memory;
}

ServedMemory ServeImage(std::vector<uint8_t> file) {
    ServedMemory memory;
    const bool sm = StartsWith(file, "_SM_");
    const bool sm3 = StartsWith(file, "_SM3_");
    const bool dmi = StartsWith(file, "_DMI_");
    if (!sm && !sm3 && !dmi) {
        Region flat;
        flat.base = 0;
        flat.bytes = std::move(file);
        memory.regions.push_back(std::move(flat));
        return memory;
    }

    // A dump: the entry point (at most the 0x20 bytes before the table).
    uint8_t ep[kDumpTableOffset] = {};
    std::memcpy(ep, file.data(), std::min<size_t>(file.size(), sizeof ep));
    uint32_t table_length = 0;
    if (sm) {
        // SMBIOS 2.x: "_SM_" with the "_DMI_" intermediate entry point at 0x10.
        table_length = U16(ep + 0x16);
        Put32(ep + 0x18, kServedTableBase);
        FixChecksum(ep, 0x10, 15, 0x15);
        FixChecksum(ep, 0, std::min<size_t>(ep[5], sizeof ep), 4);
    } else if (sm3) {
        // SMBIOS 3: a 64-bit table address and a maximum table size.
        table_length = U32(ep + 0x0C);
        Put32(ep + 0x10, kServedTableBase);
        Put32(ep + 0x14, 0);
        FixChecksum(ep, 0, std::min<size_t>(ep[6], sizeof ep), 5);
    } else {
        table_length = U16(ep + 6);
        Put32(ep + 8, kServedTableBase);
        FixChecksum(ep, 0, 15, 5);
    }
    const size_t available = file.size() > kDumpTableOffset ? file.size() - kDumpTableOffset : 0;
    table_length = static_cast<uint32_t>(std::min<size_t>(table_length, available));
    memory.regions.push_back(BiosAreaWith(ep, sizeof ep));
    memory.regions.push_back(TableRegion(table_length ? file.data() + kDumpTableOffset : nullptr, table_length));
    return memory;
}

}  // namespace vexohwio
