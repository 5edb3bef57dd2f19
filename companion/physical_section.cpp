#include "physical_section.h"

#include "captures.h"
#include "decode/bytes.h"
#include "served_memory.h"

namespace vexohwio {
namespace {

bool Inside(const PhysicalRange &r, uint64_t begin, uint64_t end) { return begin >= r.begin && end <= r.end; }

// The table range from the first "_DMI_" at a 16-byte boundary of the BIOS
// area (the one QUORVIX.dll takes), or false.
bool TableRangeIn(const uint8_t *area, PhysicalRange *out) {
    uint32_t off = 0;
    if (!FindDmiAnchor(area, &off)) return false;
    const uint32_t length = quorvix::GetU16(area + off + 6);
    const uint32_t address = quorvix::GetU32(area + off + 8);
    // An end of exactly 4 GiB passes. Address 0xE1234 with length 0x800 gives the range 0xE0000 to
    // 0xE1A34.
    if (static_cast<uint64_t>(address) + length > 0x100000000ull) return false;
    *out = PhysicalRange{address & ~(kSectionAlignment - 1), static_cast<uint64_t>(address) + length};
    return true;
}

}  // namespace

bool OpenPhysicalSection(const SectionCalls &calls, PhysicalSection *out) {
    *out = PhysicalSection{};
    out->calls = calls;
    if (!calls.open(calls.context, &out->handle)) return false;
    out->open = true;
    out->ranges[out->range_count++] = PhysicalRange{kBiosAreaBase, kBiosAreaBase + kBiosAreaSize};
    uint32_t offset = kBiosAreaBase;
    const uint8_t *view = calls.map_view(calls.context, out->handle, &offset, kBiosAreaSize);
    // Without the view the section stays open and serves the BIOS area alone.
    if (!view) return true;
    PhysicalRange table;
    // If the view began lower than asked, the difference is skipped to reach the area's first
    // byte.
    if (offset <= kBiosAreaBase && TableRangeIn(view + (kBiosAreaBase - offset), &table))
        out->ranges[out->range_count++] = table;
    calls.unmap_view(calls.context, view);
    return true;
}

uintptr_t MapFromSection(PhysicalSection *section, uint32_t physical, uint32_t length, const uint8_t **view) {
    if (!section->open) return 0;
    const uint64_t end = static_cast<uint64_t>(physical) + length;
    if (end > 0x100000000ull) return 0;
    const PhysicalRange *range = nullptr;
    for (uint32_t i = 0; i < section->range_count && !range; ++i)
        if (Inside(section->ranges[i], physical, end)) range = &section->ranges[i];
    if (!range) return 0;
    uint32_t offset = physical & ~(kSectionAlignment - 1);
    // A 0-byte request at the very end of a range gets the view before it
    // (every range begins at a multiple of 64 KiB).
    if (offset == physical && offset == range->end && offset > range->begin) offset -= kSectionAlignment;
    const uint64_t wanted = end - offset;
    const auto size = static_cast<uint32_t>(wanted ? wanted : 1);
    const uint8_t *base = section->calls.map_view(section->calls.context, section->handle, &offset, size);
    if (!base) return 0;
    if (offset > physical) {   // the call moved the view the wrong way: unusable
        section->calls.unmap_view(section->calls.context, base);
        return 0;
    }
    *view = base;
    return reinterpret_cast<uintptr_t>(base + (physical - offset));
}

void UnmapSectionView(PhysicalSection *section, const uint8_t *view) {
    // Mappings of held memory carry a null view and pass through here without a call.
    if (section->open && view) section->calls.unmap_view(section->calls.context, view);
}

void ClosePhysicalSection(PhysicalSection *section) {
    if (section->open) section->calls.close(section->calls.context, section->handle);
    section->open = false;
    section->range_count = 0;
}

}  // namespace vexohwio
