// The system companion's view where the firmware-table service is missing
// (32-bit Windows XP): the firmware's own memory through the section object
// \Device\PhysicalMemory, mapped read-only view by view.  Least privilege:
// only the 64 KiB BIOS area and the one table range that its "_DMI_" entry
// point names (extended down to the 64 KiB boundary at or below the table)
// are ever mapped.  The four ntdll calls sit behind SectionCalls, so this
// part has no Windows header and is tested with a fake.
#pragma once

#include <cstdint>

namespace vexohwio {

constexpr uint32_t kSectionAlignment = 0x10000;   // view offsets: the allocation granularity

struct SectionCalls {
    void *context;
    // NtOpenSection(\Device\PhysicalMemory, SECTION_MAP_READ); false when refused.
    bool (*open)(void *context, uintptr_t *section);
    // NtMapViewOfSection, PAGE_READONLY, of size bytes from *offset (a
    // multiple of 64 KiB; the call may move it down and says so there): the
    // view's base, or null.
    const uint8_t *(*map_view)(void *context, uintptr_t section, uint32_t *offset, uint32_t size);
    // NtUnmapViewOfSection of a view map_view returned.
    void (*unmap_view)(void *context, const uint8_t *view);
    // NtClose of the section.
    void (*close)(void *context, uintptr_t section);
};

struct PhysicalRange {
    uint32_t begin;   // [begin, end)
    uint64_t end;     // a table may end at 4 GiB exactly
};

struct PhysicalSection {
    SectionCalls calls;
    uintptr_t handle;
    bool open;
    PhysicalRange ranges[2];   // the BIOS area; the table range when an entry point names one
    uint32_t range_count;
};

// Opens the section and finds the table range through a view of the BIOS
// area (unmapped again at once).  False, with nothing open, when the open
// is refused.
bool OpenPhysicalSection(const SectionCalls &calls, PhysicalSection *out);

// A view for [physical, physical + length) when that lies inside one of the
// ranges (and does not wrap past 4 GiB): the address of physical in it, and
// in *view what to unmap later.  0 otherwise, or when the view cannot be had.
uintptr_t MapFromSection(PhysicalSection *section, uint32_t physical, uint32_t length, const uint8_t **view);

void UnmapSectionView(PhysicalSection *section, const uint8_t *view);

// Closes the section (the caller has unmapped every view).
void ClosePhysicalSection(PhysicalSection *section);

}  // namespace vexohwio
