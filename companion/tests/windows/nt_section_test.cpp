// The system companion's section calls as it makes them on 32-bit XP,
// with recording stand-ins for the four ntdll calls behind the real code
// (nt_section_calls.cpp): the object's name and its Length, the access
// asked for, the views' protection and process, every unmap and the close.
// Neither Wine nor any later Windows has \Device\PhysicalMemory to open.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "nt_calls.h"
#include "physical_section.h"
#include "served_memory.h"

namespace vexohwio {
namespace {

const HANDLE kSection = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x1234));
const HANDLE kThisProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
constexpr uint32_t kTableAddress = 0x000E8010;

struct OpenCall {
    std::wstring name;
    USHORT length, maximum_length;
    ACCESS_MASK access;
    ULONG attributes_length, attributes;
    HANDLE root;
};

struct MapCall {
    HANDLE section, process;
    LONGLONG offset;
    SIZE_T size;
    DWORD inherit;
    ULONG allocation, protection;
};

// What the stand-ins were asked, and what they answer.
struct Recorded {
    std::vector<OpenCall> opens;
    std::vector<MapCall> maps;
    std::vector<std::pair<HANDLE, void *>> unmaps;
    std::vector<HANDLE> closes;
    NtStatus open_status = 0;
    LONGLONG move_offset_by = 0;   // the view starts this much above what was asked (a misbehaving call)
    std::vector<std::vector<uint8_t>> views;   // each view handed out, its bytes
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x100000, 0);
} g_rec;

NtStatus NTAPI OpenStandIn(HANDLE *section, ACCESS_MASK access, NtObjectAttributes *a) {
    const NtUnicodeString *n = a->object_name;
    g_rec.opens.push_back(OpenCall{std::wstring(n->buffer, n->length / sizeof(wchar_t)), n->length,
                                   n->maximum_length, access, a->length, a->attributes, a->root_directory});
    if (g_rec.open_status < 0) return g_rec.open_status;
    *section = kSection;
    return 0;
}

NtStatus NTAPI MapStandIn(HANDLE section, HANDLE process, void **base, ULONG_PTR, SIZE_T, LARGE_INTEGER *offset,
                          SIZE_T *size, DWORD inherit, ULONG allocation, ULONG protection) {
    g_rec.maps.push_back(MapCall{section, process, offset->QuadPart, *size, inherit, allocation, protection});
    offset->QuadPart += g_rec.move_offset_by;
    const auto at = static_cast<size_t>(offset->QuadPart);
    const size_t n = at < g_rec.memory.size() ? std::min(static_cast<size_t>(*size), g_rec.memory.size() - at) : 0;
    g_rec.views.emplace_back(g_rec.memory.begin() + static_cast<std::ptrdiff_t>(at),
                             g_rec.memory.begin() + static_cast<std::ptrdiff_t>(at + n));
    g_rec.views.back().resize(static_cast<size_t>(*size) + 1);
    *base = g_rec.views.back().data();
    return 0;
}

NtStatus NTAPI UnmapStandIn(HANDLE process, void *base) {
    g_rec.unmaps.emplace_back(process, base);
    return 0;
}

NtStatus NTAPI CloseStandIn(HANDLE h) {
    g_rec.closes.push_back(h);
    return 0;
}

const NtCalls kStandIns = {OpenStandIn, MapStandIn, UnmapStandIn, CloseStandIn};

class NtSection : public ::testing::Test {
protected:
    void SetUp() override {
        g_rec = Recorded{};
        g_rec.views.reserve(16);   // the views' bytes stay where they were handed out
        // A "_DMI_" entry point at 0xF0010 naming a table of 0x100 bytes.
        const uint8_t ep[15] = {'_', 'D', 'M', 'I', '_', 0, 0x00, 0x01, 0x10, 0x80, 0x0E, 0x00, 1, 0, 0x24};
        std::memcpy(&g_rec.memory[0xF0010], ep, sizeof ep);
    }
};

TEST_F(NtSection, OpensThePhysicalMemorySectionForReadingOnly) {
    PhysicalSection s;
    ASSERT_TRUE(OpenPhysicalSection(SectionCallsOver(&kStandIns), &s));
    ASSERT_EQ(g_rec.opens.size(), 1u);
    const OpenCall &o = g_rec.opens[0];
    EXPECT_EQ(o.name, L"\\Device\\PhysicalMemory");
    EXPECT_EQ(o.length, 44u) << "bytes, without the closing NUL";
    EXPECT_EQ(o.maximum_length, 46u);
    EXPECT_EQ(o.access, static_cast<ACCESS_MASK>(SECTION_MAP_READ)) << "no more than the view needs";
    EXPECT_EQ(o.attributes_length, sizeof(NtObjectAttributes));
    EXPECT_EQ(o.attributes, 0x40u) << "OBJ_CASE_INSENSITIVE";
    EXPECT_EQ(o.root, nullptr);
    ClosePhysicalSection(&s);
    EXPECT_EQ(g_rec.closes, std::vector<HANDLE>{kSection});
}

// The search view, then one view per request, each read-only, of this
// process, not inherited; each unmapped with the base it was given, and
// the section closed once at the end.
TEST_F(NtSection, EveryViewIsReadOnlyAndUnmappedWithItsBase) {
    PhysicalSection s;
    ASSERT_TRUE(OpenPhysicalSection(SectionCallsOver(&kStandIns), &s));
    const uint8_t *area = nullptr, *table = nullptr;
    const uint32_t a = MapFromSection(&s, kBiosAreaBase, 0xFFFE, &area);
    const uint32_t t = MapFromSection(&s, kTableAddress & ~0xFFFFu, 0x100 + (kTableAddress & 0xFFFF), &table);
    ASSERT_NE(a, 0u);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const void *>(static_cast<uintptr_t>(a + 0x10)), "_DMI_", 5), 0);
    EXPECT_EQ(MapFromSection(&s, 0x00200000, 16, &table), 0u) << "outside both ranges: never mapped";
    UnmapSectionView(&s, area);
    UnmapSectionView(&s, table);
    ClosePhysicalSection(&s);

    ASSERT_EQ(g_rec.maps.size(), 3u);
    const LONGLONG offsets[] = {kBiosAreaBase, kBiosAreaBase, kTableAddress & ~0xFFFFu};
    for (size_t i = 0; i < g_rec.maps.size(); ++i) {
        SCOPED_TRACE(i);
        const MapCall &m = g_rec.maps[i];
        EXPECT_EQ(m.section, kSection);
        EXPECT_EQ(m.process, kThisProcess);
        EXPECT_EQ(m.offset, offsets[i]);
        EXPECT_EQ(m.protection, static_cast<ULONG>(PAGE_READONLY));
        EXPECT_EQ(m.inherit, 2u) << "ViewUnmap";
        EXPECT_EQ(m.allocation, 0u);
    }
    const std::vector<std::pair<HANDLE, void *>> unmaps = {
        {kThisProcess, g_rec.views[0].data()}, {kThisProcess, g_rec.views[1].data()},
        {kThisProcess, g_rec.views[2].data()}};
    EXPECT_EQ(g_rec.unmaps, unmaps);
    EXPECT_EQ(g_rec.closes, std::vector<HANDLE>{kSection});
}

TEST_F(NtSection, ARefusedOpenMapsNothingAndClosesNothing) {
    g_rec.open_status = static_cast<NtStatus>(0xC0000022);   // STATUS_ACCESS_DENIED
    PhysicalSection s;
    EXPECT_FALSE(OpenPhysicalSection(SectionCallsOver(&kStandIns), &s));
    const uint8_t *view = nullptr;
    EXPECT_EQ(MapFromSection(&s, kBiosAreaBase, 16, &view), 0u);
    ClosePhysicalSection(&s);
    EXPECT_TRUE(g_rec.maps.empty());
    EXPECT_TRUE(g_rec.closes.empty());
}

// A view that the call moved above the offset asked for cannot hold the
// range: it is unmapped at once and the request gives 0.
TEST_F(NtSection, AViewMovedUpIsUnmappedAtOnce) {
    PhysicalSection s;
    ASSERT_TRUE(OpenPhysicalSection(SectionCallsOver(&kStandIns), &s));
    g_rec.move_offset_by = 0x1000;
    const uint8_t *view = nullptr;
    EXPECT_EQ(MapFromSection(&s, kBiosAreaBase, 16, &view), 0u);
    ASSERT_EQ(g_rec.maps.size(), 2u);
    ASSERT_EQ(g_rec.unmaps.size(), 2u);
    EXPECT_EQ(g_rec.unmaps[1].second, g_rec.views[1].data());
    ClosePhysicalSection(&s);
}

}  // namespace
}  // namespace vexohwio
