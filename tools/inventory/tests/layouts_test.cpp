// The tool's layouts against the public header: every query code that has a
// record has a layout of the record's size, with its link where the header
// puts it; no other code has one.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "layouts.h"
#include "quorvix.h"

namespace inventory {
namespace {

struct CodeCase {
    uint32_t code;
    size_t size;
    int link;   // -1: none
    int type;
};

TEST(Layouts, EveryCodeHasTheHeadersSizeAndLink) {
    const CodeCase cases[] = {
        {1, sizeof(EntryPointRecord), -1, -1},
        {2, sizeof(BiosRecord), offsetof(BiosRecord, Link), 0},
        {6, sizeof(ProcessorRecord), offsetof(ProcessorRecord, Link), 4},
        {7, sizeof(MemoryControllerRecord), offsetof(MemoryControllerRecord, Link), 5},
        {17, sizeof(EventLogRecord), offsetof(EventLogRecord, Link), 15},
        {VEXO_QUERY_LIBRARY_INFO, sizeof(LibraryInfoRecord), -1, -1},
        {VEXO_QUERY_PROCESSOR_DETAIL, sizeof(ProcessorDetailRecord), offsetof(ProcessorDetailRecord, Link), 4},
        {VEXO_QUERY_MEMORY_ARRAY, sizeof(MemoryArrayRecord), offsetof(MemoryArrayRecord, Link), 16},
        {VEXO_QUERY_MEMORY_DEVICE, sizeof(MemoryDeviceRecord), offsetof(MemoryDeviceRecord, Link), 17},
        {VEXO_QUERY_MEMORY_MAPPED_ADDRESS, sizeof(MemoryMappedAddressRecord), offsetof(MemoryMappedAddressRecord, Link),
         19},
        {VEXO_QUERY_STRUCTURE(0), sizeof(StructureRecord), offsetof(StructureRecord, Link), 0},
        {VEXO_QUERY_STRUCTURE(127), sizeof(StructureRecord), offsetof(StructureRecord, Link), 127},
        {VEXO_QUERY_STRUCTURE(255), sizeof(StructureRecord), offsetof(StructureRecord, Link), 255},
    };
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(c.code);
        const RecordLayout *l = LayoutForCode(c.code);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->code, c.code);
        EXPECT_EQ(l->size, c.size);
        EXPECT_EQ(l->link_offset, c.link);
        EXPECT_EQ(l->type, c.type);
        // The fields end where the link begins (or at the end).
        ASSERT_FALSE(l->fields.empty());
        const FieldLayout &last = l->fields.back();
        EXPECT_EQ(size_t{last.record_offset} + last.size, c.link < 0 ? c.size : static_cast<size_t>(c.link));
    }
    for (uint32_t code : {0u, 18u, 0xFFu, 0x101u, 0x105u, 0x112u, 0x1FFu, 0x300u}) EXPECT_EQ(LayoutForCode(code), nullptr) << code;
}

TEST(Layouts, TheMemoryDeviceFieldsCarryTheirNamesAndTags) {
    const RecordLayout *dev = LayoutForCode(VEXO_QUERY_MEMORY_DEVICE);
    ASSERT_NE(dev, nullptr);
    bool saw_locator = false, saw_type = false;
    for (const FieldLayout &f : dev->fields) {
        if (std::string(f.name) == "Device Locator") {
            saw_locator = true;
            EXPECT_EQ(f.record_offset, offsetof(MemoryDeviceRecord, DeviceLocator));
            EXPECT_EQ(f.structure_offset, 0x10);
            EXPECT_EQ(f.kind, FieldKind::kString);
        }
        if (std::string(f.name) == "Memory Type") {
            saw_type = true;
            EXPECT_EQ(f.naming, Naming::kMemoryType);
            EXPECT_EQ(f.structure_offset, 0x12);
        }
    }
    EXPECT_TRUE(saw_locator);
    EXPECT_TRUE(saw_type);
    // A StructureRecord's strings: as many as the byte before the array says.
    const RecordLayout *any = LayoutForCode(VEXO_QUERY_STRUCTURE(200));
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->fields.back().kind, FieldKind::kStringArray);
    EXPECT_EQ(any->fields.back().record_offset, offsetof(StructureRecord, Strings));
}

}  // namespace
}  // namespace inventory
