// libFuzzer target for what the companion makes of untrusted bytes: a
// capture file (kind, reader, the one view builder, the map rules), a sysfs
// pair (entry point + table, split where the first byte says), and the
// physical-memory section over the bytes as the BIOS area and beyond.  A
// wrong entry-point checksum is made right as the reader says, and read again.
// Checks: the view's entry point sums to 0 and describes at most 65,535
// bytes, which are the capture's own; every map answer lies inside what is
// served; every block and view is given back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "capture_format.h"
#include "captures.h"
#include "fuzz_heap.h"
#include "mappings.h"

namespace {

using namespace vexohwio;

using fuzz::Check;
using fuzz::g_live;

void ServeAndCheck(const Heap &heap, const CapturedTable &t) {
    Companion c;
    InitCompanion(heap, &c);
    Check(BuildTableView(heap, t, &c.memory));
    // The "_SM_" entry point, its "_DMI_" part 16 bytes in; each sums to 0.
    const uintptr_t ep = MapRange(&c, kBiosAreaBase, kSmEntryPointSize);
    Check(ep != 0);
    const auto *sm = reinterpret_cast<const uint8_t *>(ep);
    uint8_t sum = 0;
    for (uint32_t i = 0; i < kSmEntryPointSize; ++i) sum = static_cast<uint8_t>(sum + sm[i]);
    Check(sum == 0 && std::memcmp(sm, "_SM_", 4) == 0);
    const uint8_t *e = sm + 0x10;
    for (uint32_t i = 0; i < kDmiEntryPointSize; ++i) sum = static_cast<uint8_t>(sum + e[i]);
    Check(sum == 0 && quorvix::GetU32(e + 8) == kServedTableBase);
    const uint32_t length = quorvix::GetU16(e + 6);
    Check(length <= t.held && length <= t.announced);
    const uintptr_t table = MapRange(&c, kServedTableBase, length);
    Check(table != 0);
    Check(length == 0 || std::memcmp(reinterpret_cast<const void *>(table), t.table, length) == 0);
    Check(MapRange(&c, kServedTableBase, c.memory.regions[1].size + 1) == 0);
    Check(UnmapRange(&c, ep) && !UnmapRange(&c, ep));
    ReleaseCompanion(&c);
}

// The section over the input as physical memory from 0xF0000 (the BIOS
// area first); elsewhere it reads zeros.
uint8_t g_zeros[0x30000];

struct Memory {
    const uint8_t *bytes;
    uint32_t size;
    int views;
};

void Section(const uint8_t *data, uint32_t size, const Heap &heap) {
    Memory m{data, size, 0};
    const SectionCalls calls{
        &m, [](void *, uintptr_t *s) { return *s = 1, true; },
        [](void *c, uintptr_t, uint32_t *offset, uint32_t n) -> const uint8_t * {
            auto *mem = static_cast<Memory *>(c);
            Check(*offset % kSectionAlignment == 0);
            const uint64_t end = static_cast<uint64_t>(*offset) + n;
            const uint8_t *view = nullptr;
            if (*offset >= kBiosAreaBase && end <= static_cast<uint64_t>(kBiosAreaBase) + mem->size)
                view = mem->bytes + (*offset - kBiosAreaBase);
            else if (n <= sizeof g_zeros)
                view = g_zeros;
            if (view) ++mem->views;
            return view;
        },
        [](void *c, const uint8_t *) { --static_cast<Memory *>(c)->views; }, [](void *, uintptr_t) {}};
    Companion c;
    InitCompanion(heap, &c);
    Check(OpenPhysicalSection(calls, &c.section));
    for (uint32_t i = 0; i < c.section.range_count; ++i) {
        const PhysicalRange r = c.section.ranges[i];
        Check(r.begin % kSectionAlignment == 0 && r.begin <= r.end);
        MapRange(&c, r.begin, static_cast<uint32_t>(r.end - r.begin));
        // The byte past a range is served only where the other range holds
        // it (a table inside the BIOS area, or right after it).
        bool other = false;
        for (uint32_t j = 0; j < c.section.range_count; ++j) {
            const PhysicalRange o = c.section.ranges[j];
            other = other || (j != i && o.begin <= r.end && r.end + 1 <= o.end);
        }
        if (r.end < 0x100000000ull) Check(MapRange(&c, static_cast<uint32_t>(r.end), 1) == 0 || other);
    }
    ReleaseCompanion(&c);
    Check(m.views == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t n) {
    const Heap heap = fuzz::CountingHeap();
    const auto size = static_cast<uint32_t>(n);
    // Whatever the reader finds lies inside the input.
    auto inside = [&](const CaptureReading &r, const uint8_t *from, uint32_t n) {
        Check(r.table.held == 0 || (r.table.table >= from && r.table.table + r.table.held <= from + n));
    };
    // A wrong checksum is named with the byte that makes it right: put in,
    // the entry point reads on (an "_SM_" may then name its whole), so the
    // fuzzer's changes to an entry point still reach what lies beyond.
    std::vector<uint8_t> copy(data, data + n);
    CaptureReading r = ReadCaptureFile(copy.data(), size);
    for (int fixes = 0; r.unusable == Unusable::kBadChecksum; ++fixes) {
        Check(fixes < 2 && r.kind == Capture::kDump && copy[r.entry_point.checksum_at] == r.entry_point.checksum);
        copy[r.entry_point.checksum_at] = r.entry_point.right;
        r = ReadCaptureFile(copy.data(), size);
    }
    inside(r, copy.data(), size);
    if (r.kind != Capture::kFlatImage && r.unusable == Unusable::kNone) ServeAndCheck(heap, r.table);
    if (size > 1) {
        // A sysfs pair: smbios_entry_point is the first data[0] bytes, DMI the rest.
        const uint32_t split = 1 + data[0] % (size - 1);
        std::vector<uint8_t> ep(data + 1, data + split);
        CaptureReading s = ReadSysfsCapture(ep.data(), split - 1, data + split, size - split);
        for (int fixes = 0; s.unusable == Unusable::kBadChecksum; ++fixes) {
            Check(fixes < 2 && ep[s.entry_point.checksum_at] == s.entry_point.checksum);
            ep[s.entry_point.checksum_at] = s.entry_point.right;
            s = ReadSysfsCapture(ep.data(), split - 1, data + split, size - split);
        }
        inside(s, data + split, size - split);
        if (s.unusable == Unusable::kNone) ServeAndCheck(heap, s.table);
    }
    if (size >= kBiosAreaSize) Section(data, size, heap);
    Check(g_live == 0);
    return 0;
}
