// The firmware-table source against a fake service: the two calls at most,
// the walk kept inside what the service wrote, and a heap that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "quorvix.h"
#include "sources/sources.h"
#include "support/decoded.h"
#include "support/fake_platform.h"
#include "support/table_builder.h"

namespace quorvix {
namespace {

using test::AddressAt;
using test::StringAt;
using test::FakePlatform;
using test::FakePlatformGuard;
using test::ListLength;
using test::RecordTotal;
using test::TableBuilder;

// Calls the fake service saw, as "firmware SIZE" lines, and the heap traffic.
std::vector<std::string> ServiceAndHeap(const FakePlatform &fake) {
    std::vector<std::string> out;
    for (const std::string &l : fake.log) {
        if (l.rfind("firmware ", 0) == 0 || l.rfind("heap", 0) == 0) out.push_back(l);
    }
    return out;
}

// A raw answer of exactly answer_size bytes (header included): a system
// structure, a processor, an OEM structure whose one string pads the size,
// and an end-of-table structure.
std::vector<uint8_t> TableForAnswer(uint32_t answer_size) {
    TableBuilder head;
    head.Add(1, 0x0100, {1, 2, 0, 0}, {"Maker", "Model"});
    std::vector<uint8_t> cpu(0x1A - 4, 0);
    cpu[0] = 1;
    head.Add(4, 0x0400, cpu, {"CPU0"});
    const uint32_t fixed = kRawHeaderSize + head.Offset() + 6 /* OEM: header, NUL NUL */ + 6 /* type 127 */;
    EXPECT_GT(answer_size, fixed);
    head.Add(200, 0xC800, {}, {std::string(answer_size - fixed, 'x')});
    head.Add(127, 0xFEFF, {});
    EXPECT_EQ(kRawHeaderSize + head.Offset(), answer_size);
    return head.Bytes();
}

TEST(FirmwareTable, ServiceResultDecidesTheCalls) {
    struct Row {
        uint32_t answer;                   // bytes of the whole answer
        std::vector<std::string> calls;    // heap and service calls
    } rows[] = {
        {100, {"heap 256", "firmware 256"}},
        {256, {"heap 256", "firmware 256"}},
        {257, {"heap 256", "firmware 256", "heapfree", "heap 257", "firmware 257"}},
        {5000, {"heap 256", "firmware 256", "heapfree", "heap 5000", "firmware 5000"}},
        {70000, {"heap 256", "firmware 256", "heapfree", "heap 70000", "firmware 70000"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("answer of " + std::to_string(row.answer) + " bytes");
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        fake.SetFirmwareAnswer(TableForAnswer(row.answer));
        EXPECT_TRUE(LoadFromFirmwareTable());
        EXPECT_EQ(ServiceAndHeap(fake), row.calls);
        EXPECT_EQ(ListLength(1), 1u);
        EXPECT_EQ(ListLength(4), 1u);
        EXPECT_EQ(RecordTotal(), 2u);
        // The records read the kept buffer, the one the last call filled.
        ASSERT_NE(g_firmware.buffer, nullptr);
        EXPECT_EQ(std::count(fake.heap_blocks.begin(), fake.heap_blocks.end(), g_firmware.buffer), 1);
        EXPECT_EQ(AddressAt(ListHead(1), offsetof(SystemRecord, Manufacturer)),
                  AddressOf(g_firmware.buffer) + kRawHeaderSize + 8);
        EXPECT_STREQ(StringAt(ListHead(1), offsetof(SystemRecord, ProductName)), "Model");
        EXPECT_TRUE(fake.Messages().empty());
    }
}

TEST(FirmwareTable, NothingUsableMeansNoWalk) {
    // The fake writes its whole answer whenever it fits, whatever result it
    // reports, and a fresh heap block already holds the answer, so a walk
    // that ignored the result would find records here.
    const std::vector<uint8_t> table = TableForAnswer(200);
    struct Row {
        const char *what;
        bool present;
        std::deque<uint32_t> results;
        size_t calls;
    } rows[] = {
        {"service missing", false, {}, 1},
        {"result 0", true, {0}, 1},
        {"result below the header", true, {7}, 1},
        {"result of the header alone", true, {8}, 1},
        {"table grew between the calls", true, {300, 301}, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        fake.SetFirmwareAnswer(table);
        fake.heap_fill = fake.firmware;   // a block the service left alone holds a table too
        fake.firmware_present = row.present;
        fake.firmware_results = row.results;
        EXPECT_TRUE(LoadFromFirmwareTable());
        EXPECT_EQ(fake.Count("firmware "), row.calls);
        EXPECT_EQ(RecordTotal(), 0u);
        for (uint32_t code = 1; code <= 17; ++code) {
            uint8_t buf[64] = {};
            uint32_t count = 0xCC;
            const uint32_t size = code == 1 ? kEntryPointRecordSize : RecordSize(code - 2);
            EXPECT_EQ(VEXOIoControl(code, nullptr, 0, buf, size, &count), 0) << "code " << code;
            EXPECT_EQ(count, 0xCCu);
        }
    }
}

TEST(FirmwareTable, WalkCoversTheSmallerOfLengthAndWhatWasWritten) {
    TableBuilder t;
    t.Add(1, 0x0100, {1, 0, 0, 0}, {"First"});
    const uint32_t one = t.Offset();
    t.Add(1, 0x0101, {1, 0, 0, 0}, {"Second"});
    const uint32_t two = t.Offset();
    t.Add(1, 0x0102, {1, 0, 0, 0}, {"Third"});
    const uint32_t three = t.Offset();
    struct Row {
        const char *what;
        uint32_t length_field;
        uint32_t result;   // 0: the answer's size
        size_t records;
    } rows[] = {
        {"Length 0", 0, 0, 0},
        {"Length covers one structure", one, 0, 1},
        {"Length ends inside the third", two + 3, 0, 2},
        {"Length is the table", three, 0, 3},
        {"Length larger than what was written", three + 1000, 0, 3},
        {"result ends after the second structure", three, kRawHeaderSize + two, 2},
        {"result ends inside the second structure", three + 1000, kRawHeaderSize + two - 1, 1},
        {"Length smaller than the result", one, kRawHeaderSize + two, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        fake.SetFirmwareAnswer(t.Bytes(), row.length_field);
        if (row.result) fake.firmware_results = {row.result};
        EXPECT_TRUE(LoadFromFirmwareTable());
        EXPECT_EQ(ListLength(1), row.records);
        EXPECT_EQ(RecordTotal(), row.records);
    }
}

TEST(FirmwareTable, BufferThatCannotBeObtainedIsNeverTouched) {
    struct Row {
        const char *what;
        std::vector<int> heap_failures;
        std::vector<std::string> calls;
    } rows[] = {
        {"first buffer", {1}, {"heap 256"}},
        {"second buffer", {2}, {"heap 256", "firmware 256", "heapfree", "heap 600"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        fake.SetFirmwareAnswer(TableForAnswer(600));
        fake.heap_failures = row.heap_failures;
        EXPECT_TRUE(LoadFromFirmwareTable());
        EXPECT_EQ(ServiceAndHeap(fake), row.calls);
        EXPECT_EQ(g_firmware.buffer, nullptr);
        EXPECT_EQ(RecordTotal(), 0u);
        EXPECT_TRUE(fake.heap_blocks.empty());
    }
}

TEST(FirmwareTable, MakesNoEntryPointRecordAndTouchesNoCompanion) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    fake.SetFirmwareAnswer(TableForAnswer(300));
    EXPECT_TRUE(LoadFromFirmwareTable());
    uint8_t ep[kEntryPointRecordSize];
    uint32_t count = 0;
    EXPECT_EQ(VEXOIoControl(1, nullptr, 0, ep, sizeof ep, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(fake.Count("load "), 0u);
    EXPECT_EQ(fake.Count("map "), 0u);
    for (uint32_t c : g_bios.counts) EXPECT_EQ(c, 0u);
    // The buffer outlives the walk; only the reset gives it back.
    EXPECT_EQ(fake.Count("heapfree"), 1u);
}

}  // namespace
}  // namespace quorvix
