// Reading every record the library offers: links, referents, code 6.
#include <gtest/gtest.h>

#include "fake_library.h"
#include "reader.h"

namespace inventory {
namespace {

using test::Addr;
using test::FakeLibrary;

// Builds small chains of records in a FakeLibrary and checks what ReadInventory makes of them.
// AddSystem and AddProcessor fill in one record each; the test then joins records through Link and
// registers the first with SetHead, which has to happen before ReadInventory is called. From there
// the reader follows the links, fetches the strings and arrays the records point to, and files the
// results by structure type. Damaged chains must end in warnings, and doubts about code 6 in
// processor_check.
SystemRecord *AddSystem(FakeLibrary &lib, uint16_t handle, const char *maker) {
    auto *r = lib.Make<SystemRecord>();
    r->Type = 1;
    r->Length = 8;
    r->Handle = handle;
    r->Manufacturer = maker ? lib.String(maker) : nullptr;
    return r;
}

ProcessorRecord *AddProcessor(FakeLibrary &lib, uint16_t handle, const char *socket) {
    auto *r = lib.Make<ProcessorRecord>();
    r->Type = 4;
    r->Length = 0x1A;
    r->Handle = handle;
    r->SocketDesignation = lib.String(socket);
    return r;
}

// The index counts the record's fields from 0, so 3 is the first one after type, length and
// handle. The field must have a string, as nothing is checked here, and the reference is good only
// as long as the record.
const std::string &StringOf(const Record &r, size_t field) { return r.referents[field].string->bytes; }

TEST(Reader, FollowsLinksInTableOrderAndResolvesStrings) {
    FakeLibrary lib;
    SystemRecord *a = AddSystem(lib, 0x100, "First");
    SystemRecord *b = AddSystem(lib, 0x101, nullptr);
    SystemRecord *c = AddSystem(lib, 0x102, "Third \xFF");
    a->Link = b;
    b->Link = c;
    lib.SetHead(VEXO_QUERY_SYSTEM, a, sizeof *a);

    const Inventory inv = ReadInventory(lib.Access());
    ASSERT_EQ(inv.by_type[1].size(), 3u);
    EXPECT_EQ(inv.RecordCount(), 3u);
    EXPECT_FALSE(inv.entry_point);
    // Only the head of the chain comes from the query itself; the records after it are reached
    // through links, and source keeps the two apart.
    EXPECT_EQ(inv.by_type[1][0].source, Source::kQuery);
    EXPECT_EQ(inv.by_type[1][1].source, Source::kLink);
    EXPECT_EQ(inv.by_type[1][1].address, Addr(b));
    EXPECT_EQ(StringOf(inv.by_type[1][0], 3), "First");
    // A null pointer in the record gives no string at all, which is not the same as an empty one.
    EXPECT_FALSE(inv.by_type[1][1].referents[3].string);
    EXPECT_EQ(StringOf(inv.by_type[1][2], 3), "Third \xFF");
    // The handle is the two bytes at offset 2 of the raw record, low byte first.
    EXPECT_EQ(ReadLE(inv.by_type[1][2].raw, 2, 2), 0x102u);
    EXPECT_TRUE(inv.warnings.empty());
}

TEST(Reader, StopsAtALoopAndAtUnreadableLinks) {
    FakeLibrary lib;
    SystemRecord *a = AddSystem(lib, 1, "A");
    SystemRecord *b = AddSystem(lib, 2, "B");
    a->Link = b;
    b->Link = a;  // a loop
    lib.SetHead(VEXO_QUERY_SYSTEM, a, sizeof *a);
    auto *board = lib.Make<BaseboardRecord>();
    board->Type = 2;
    board->Link = reinterpret_cast<BaseboardRecord *>(uintptr_t{0x10});  // nothing there
    lib.SetHead(VEXO_QUERY_BASEBOARD, board, sizeof *board);

    const Inventory inv = ReadInventory(lib.Access());
    EXPECT_EQ(inv.by_type[1].size(), 3u);  // a, b, and a again before the loop shows
    EXPECT_EQ(inv.by_type[2].size(), 1u);
    // Each broken chain gives one warning, in order of type: the loop of type 1 first, then the
    // bad link of type 2. What was read before the break is kept.
    ASSERT_EQ(inv.warnings.size(), 2u);
    EXPECT_NE(inv.warnings[0].find("loop"), std::string::npos);
    EXPECT_NE(inv.warnings[1].find("cannot be read"), std::string::npos);
}

TEST(Reader, ArraysFollowLengthAndCount) {
    FakeLibrary lib;
    auto *mc = lib.Make<MemoryControllerRecord>();
    mc->Type = 5;
    mc->Length = 0x14;                   // (20 - 15) / 2 = 2 handles, whatever the slot count says
    mc->NumberOfAssociatedMemorySlots = 4;
    uint16_t *handles = lib.Array<uint16_t>(2);
    handles[0] = 0x6000;
    handles[1] = 0x6001;
    mc->MemoryModuleConfigurationHandles = handles;
    lib.SetHead(VEXO_QUERY_MEMORY_CONTROLLER, mc, sizeof *mc);

    auto *oem = lib.Make<OemStringsRecord>();
    oem->Type = 11;
    // Count decides how many pointers are read. A null entry keeps its place, so the strings after
    // it keep their numbers, and it stays distinct from the empty string in the last entry.
    oem->Count = 3;
    const char **strings = lib.Array<const char *>(3);
    strings[0] = lib.String("one");
    strings[1] = nullptr;
    strings[2] = lib.String("");
    oem->Strings = strings;
    lib.SetHead(VEXO_QUERY_OEM_STRINGS, oem, sizeof *oem);

    auto *bios = lib.Make<BiosRecord>();
    // The fixed part of a BIOS structure is 18 bytes long, so a length of 20 leaves 20 - 18 = 2
    // bytes of extension.
    bios->Length = 20;                   // two extension bytes
    uint8_t *ext = lib.Array<uint8_t>(2);
    ext[0] = 0x81;
    ext[1] = 0x07;
    bios->CharacteristicsExtension = ext;
    lib.SetHead(VEXO_QUERY_BIOS, bios, sizeof *bios);

    const Inventory inv = ReadInventory(lib.Access());
    // The array is the last field with a referent in each of these records, hence back().
    const Referent &h = inv.by_type[5][0].referents.back();
    EXPECT_EQ(h.handles, (std::vector<uint16_t>{0x6000, 0x6001}));
    const Referent &s = inv.by_type[11][0].referents.back();
    ASSERT_EQ(s.strings.size(), 3u);
    EXPECT_EQ(s.strings[0]->bytes, "one");
    EXPECT_FALSE(s.strings[1]);
    EXPECT_EQ(s.strings[2]->bytes, "");
    EXPECT_EQ(inv.by_type[0][0].referents.back().extension, (std::vector<uint8_t>{0x81, 0x07}));
}

TEST(Reader, ProcessorsThroughBothWaysOfCode6) {
    FakeLibrary lib;
    ProcessorRecord *p0 = AddProcessor(lib, 0x400, "CPU 0");
    ProcessorRecord *p1 = AddProcessor(lib, 0x401, "CPU 1");
    ProcessorRecord *p2 = AddProcessor(lib, 0x402, "CPU 2");
    p0->Link = p1;
    p1->Link = p2;
    lib.SetHead(VEXO_QUERY_PROCESSOR, p0, sizeof *p0);

    // Code 6 fills two buffers: the first record arrives without its link, and the second buffer
    // brings p1. The link in p1 then leads to p2, so all three are found although p0 gives no way
    // on.
    const Inventory inv = ReadInventory(lib.Access());
    const auto &cpus = inv.by_type[4];
    ASSERT_EQ(cpus.size(), 3u);
    EXPECT_EQ(cpus[0].Link(), 0u);  // the first record's link is not delivered
    EXPECT_EQ(cpus[1].source, Source::kSecondBuffer);
    EXPECT_EQ(cpus[1].Link(), Addr(p2));
    EXPECT_EQ(cpus[2].source, Source::kLink);
    EXPECT_EQ(StringOf(cpus[2], 3), "CPU 2");
    EXPECT_TRUE(inv.processor_check.performed);
    EXPECT_TRUE(inv.processor_check.second_buffer_filled);
    EXPECT_TRUE(inv.processor_check.problems.empty());
}

TEST(Reader, OneProcessorLeavesTheSecondBufferAlone) {
    FakeLibrary lib;
    lib.SetHead(VEXO_QUERY_PROCESSOR, AddProcessor(lib, 0x400, "CPU 0"), sizeof(ProcessorRecord));
    const Inventory inv = ReadInventory(lib.Access());
    EXPECT_EQ(inv.by_type[4].size(), 1u);
    // An untouched second buffer is the normal result for a single processor, so it must not be
    // listed as a problem.
    EXPECT_FALSE(inv.processor_check.second_buffer_filled);
    EXPECT_TRUE(inv.processor_check.problems.empty());
}

TEST(Reader, SaysWhenCode6DoesNotKeepTheCallersLinkValue) {
    FakeLibrary lib;
    ProcessorRecord *p0 = AddProcessor(lib, 0x400, "CPU 0");
    p0->Link = AddProcessor(lib, 0x401, "CPU 1");
    lib.SetHead(VEXO_QUERY_PROCESSOR, p0, sizeof *p0);
    lib.keep_link_value = false;  // delivers the library's own link instead
    const Inventory inv = ReadInventory(lib.Access());
    // Only the presence of a problem is checked, not its wording.
    EXPECT_FALSE(inv.processor_check.problems.empty());
}

TEST(Reader, StringCutShortByUnreadableMemory) {
    FakeLibrary lib;
    char *bytes = lib.Array<char>(99);   // 100 bytes, no NUL among them
    std::memset(bytes, 'x', 100);
    // Memory ends before a NUL is found. The 100 bytes read so far are kept, and complete turns
    // false so that the cut string can be told from a whole one.
    const StringValue s = ReadString(lib.Access(), Addr(bytes));
    EXPECT_FALSE(s.complete);
    EXPECT_EQ(s.bytes, std::string(100, 'x'));
}

// A table longer than 64 KB (the firmware-table source's can be): a string
// in it is whole up to its NUL, and one that runs to the table's end without
// a NUL is cut short there, whatever follows the table in memory.
TEST(Reader, StringsBoundByTheTableCode0x100Gives) {
    constexpr uint32_t kTable = 70000, kLong = 66000, kTail = 10;
    FakeLibrary lib;
    char *table = lib.Array<char>(kTable + 100);   // memory goes on past the table
    std::memset(table, 'x', kTable + 100);
    table[kLong] = '\0';
    auto *info = lib.Make<LibraryInfoRecord>();
    info->Status = VEXO_STATUS_TABLE_READ;
    info->TableLength = kTable;
    info->TableAddress = reinterpret_cast<const uint8_t *>(table);
    lib.SetHead(VEXO_QUERY_LIBRARY_INFO, info, sizeof *info);
    auto *bios = lib.Make<BiosRecord>();
    bios->Type = 0;
    bios->Length = 0x12;
    bios->Vendor = table;
    bios->BiosVersion = table + kTable - kTail;
    lib.SetHead(VEXO_QUERY_BIOS, bios, sizeof *bios);

    const Inventory inv = ReadInventory(lib.Access());
    ASSERT_EQ(inv.by_type[0].size(), 1u);
    const Record &record = inv.by_type[0].front();
    const StringValue &vendor = *record.referents[3].string;
    EXPECT_TRUE(vendor.complete);
    EXPECT_EQ(vendor.bytes.size(), kLong);
    const StringValue &version = *record.referents[4].string;
    EXPECT_FALSE(version.complete);
    EXPECT_EQ(version.bytes, std::string(kTail, 'x'));
}

// A record delivered at another size than its own: one warning, worded
// alike for every code (those above 17 in hex, as the reports name them).
TEST(Reader, ARecordOfAnotherSizeIsOneWarningWordedAlikeForEveryCode) {
    FakeLibrary lib;
    lib.SetHead(VEXO_QUERY_SYSTEM, AddSystem(lib, 1, "A"), sizeof(SystemRecord));
    auto *device = lib.Make<MemoryDeviceRecord>();
    device->Type = 17;
    lib.SetHead(VEXO_QUERY_MEMORY_DEVICE, device, sizeof *device);
    lib.SetHead(VEXO_QUERY_LIBRARY_INFO, lib.Make<LibraryInfoRecord>(), sizeof(LibraryInfoRecord));
    auto *structure = lib.Make<StructureRecord>();
    structure->Type = 1;
    lib.SetHead(VEXO_QUERY_STRUCTURE(1), structure, sizeof *structure);
    LibraryAccess access = lib.Access();
    const auto query = access.query;
    access.query = [query](uint32_t code, void *out, uint32_t size, uint32_t *count) {
        const int delivered = query(code, out, size, count);
        if (delivered) *count = size - 1;
        return delivered;
    };

    const Inventory inv = ReadInventory(access);
    const auto said = [](const char *code, size_t size) {
        return std::string("code ") + code + " delivered " + std::to_string(size - 1) + " bytes, expected " + std::to_string(size);
    };
    EXPECT_EQ(inv.warnings, (std::vector<std::string>{said("0x0100", sizeof(LibraryInfoRecord)),
                                                      said("3", sizeof(SystemRecord)),
                                                      said("0x0111", sizeof(MemoryDeviceRecord)),
                                                      said("0x0201", sizeof(StructureRecord))}));
}

}  // namespace
}  // namespace inventory
