// The layouts the tool reads records by (the library's field lists, through
// quorvix::RecordForCode) against the public header: every query code that
// has a record has a description of the record's size, with its link where
// the header puts it; no other code has one; and the tool finds a field by
// the structure offset it was copied from.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "inventory.h"
#include "names.h"
#include "quorvix.h"

namespace inventory {
namespace {

struct CodeCase {
    uint32_t code;
    size_t size;
    int link;   // -1: none
    int type;   // -1: none, or (StructureRecord) every type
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
        {VEXO_QUERY_STRUCTURE(0), sizeof(StructureRecord), offsetof(StructureRecord, Link), -1},
        {VEXO_QUERY_STRUCTURE(127), sizeof(StructureRecord), offsetof(StructureRecord, Link), -1},
        {VEXO_QUERY_STRUCTURE(255), sizeof(StructureRecord), offsetof(StructureRecord, Link), -1},
    };
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(c.code);
        const RecordSpec *l = quorvix::RecordForCode(c.code);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->code, c.code < VEXO_QUERY_STRUCTURE_BASE ? c.code : uint32_t{VEXO_QUERY_STRUCTURE_BASE});
        EXPECT_EQ(l->size, c.size);
        EXPECT_EQ(l->link_offset, c.link);
        EXPECT_EQ(l->type, c.type);
        // The fields end where the link begins (or at the end).
        ASSERT_GT(l->field_count, 0u);
        const FieldSpec &last = FieldsOf(*l)[l->field_count - 1u];
        EXPECT_EQ(size_t{last.record_offset} + last.width, c.link < 0 ? c.size : static_cast<size_t>(c.link));
    }
    for (uint32_t code : {0u, 18u, 0xFFu, 0x101u, 0x105u, 0x112u, 0x1FFu, 0x300u})
        EXPECT_EQ(quorvix::RecordForCode(code), nullptr) << code;
}

TEST(Layouts, MemoryDeviceFieldsCarryTheirNamesAndKindsByStructureOffset) {
    const RecordSpec *dev = quorvix::RecordForCode(VEXO_QUERY_MEMORY_DEVICE);
    ASSERT_NE(dev, nullptr);
    size_t i = 0;
    const FieldSpec *locator = FieldFrom(*dev, 0x10, &i);
    ASSERT_NE(locator, nullptr);
    EXPECT_STREQ(locator->name, "Device Locator");
    EXPECT_EQ(&dev->fields[i], locator);
    EXPECT_EQ(locator->record_offset, offsetof(MemoryDeviceRecord, DeviceLocator));
    EXPECT_EQ(locator->kind, FieldKind::kString);
    const FieldSpec *type = FieldFrom(*dev, 0x12, &i);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->name, "Memory Type");
    EXPECT_EQ(type->names, Naming::kMemoryType);
    // The header's fields are never found by offset, nor an offset inside
    // a field (0x14, in the Type Detail word) or past every field.
    for (int offset : {0, 1, 2, 3, 0x14, 0x64, -1}) EXPECT_EQ(FieldFrom(*dev, offset, &i), nullptr) << offset;
    // A StructureRecord's strings: as many as the byte before the array says.
    const RecordSpec *any = quorvix::RecordForCode(VEXO_QUERY_STRUCTURE(200));
    ASSERT_NE(any, nullptr);
    const FieldSpec &strings = any->fields[any->field_count - 1u];
    EXPECT_EQ(strings.kind, FieldKind::kStringArray);
    EXPECT_EQ(strings.record_offset, offsetof(StructureRecord, Strings));
}

}  // namespace
}  // namespace inventory
