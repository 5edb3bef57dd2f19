// DumpStructureTable: the exact text it prints for a fresh copy of the
// firmware table, and what it does when the copy is short, cut or missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "aids/aids.h"
#include "decode/decode.h"
#include "sources/sources.h"
#include "support/decoded.h"
#include "support/fake_platform.h"
#include "support/table_builder.h"

namespace quorvix {
namespace {

using test::StringAt;
using test::FakePlatform;
using test::FakePlatformGuard;
using test::TableBuilder;

// Clears the captured output first, so the returned text belongs to this one call even when a test
// dumps twice through the same fake. The return value is expected to be 0 in the failure cases as
// well, so a dump that prints nothing still reports 0.
std::string Dump(FakePlatform &fake) {
    fake.out.clear();
    EXPECT_EQ(DumpStructureTable(), 0);
    return fake.out;
}

// One blank cell is as wide as one printed byte: two hex digits and a space. A line has 16 cells,
// so a structure of 6 bytes needs Fillers(10) to bring its character column to the same place as
// on a full line.
const std::string kFill(3, ' ');
std::string Fillers(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += kFill;
    return s;
}

// The bytes after the formatted area are part of the dump. In the first row the Length is 4, the
// handle 0x0100 comes out low byte first as 00 01, and the two NULs of the empty string-set bring
// the structure to 6 bytes.
TEST(Dump, PrintsEachStructureAsItsHexAndCharacters) {
    struct Row {
        const char *what;
        std::vector<uint8_t> table;
        std::string expected;
    } rows[] = {
        {"six-byte end-of-table structure",
         TableBuilder().Add(127, 0x0100, {}).Bytes(),
         "[Type 127]:\n"
         "7F 04 00 01 00 00 " + Fillers(10) + "......\n"
         "\n"},
        {"exactly 16 bytes: one full line",
         TableBuilder().Add(1, 0x4241, {}, {"ABCDEFGHIJ"}).Bytes(),
         "[Type 1]:\n"
         "01 04 41 42 41 42 43 44 45 46 47 48 49 4A 00 00 ..ABABCDEFGHIJ..\n"
         "\n"},
        {"17 bytes: a second line of one byte",
         TableBuilder().Add(1, 0x4241, {}, {"ABCDEFGHIJK"}).Bytes(),
         "[Type 1]:\n"
         "01 04 41 42 41 42 43 44 45 46 47 48 49 4A 4B 00 ..ABABCDEFGHIJK.\n"
         "00 " + Fillers(15) + ".\n"
         "\n"},
        {"unprintable bytes and the blank",
         TableBuilder().Add(200, 0x2020, {0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xFF, 'z'}).Bytes(),
         "[Type 200]:\n"
         "C8 0B 20 20 1F 20 7E 7F 80 FF 7A 00 00 " + Fillers(3) + "..  . ~...z..\n"
         "\n"},
        {"types of one, two and three digits and type 0",
         TableBuilder().Add(0, 0x0001, {}).Add(17, 0x0002, {}).Add(100, 0x0003, {}).Bytes(),
         "[Type 0]:\n"
         "00 04 01 00 00 00 " + Fillers(10) + "......\n"
         "\n"
         "[Type 17]:\n"
         "11 04 02 00 00 00 " + Fillers(10) + "......\n"
         "\n"
         "[Type 100]:\n"
         "64 04 03 00 00 00 " + Fillers(10) + "d.....\n"
         "\n"},
        {"strings after a formatted area holding two NULs",
         TableBuilder().Add(2, 0x0200, {0, 0, 0, 0}, {"Board", "X"}).Add(127, 0xFEFF, {}).Bytes(),
         "[Type 2]:\n"
         "02 08 00 02 00 00 00 00 42 6F 61 72 64 00 58 00 ........Board.X.\n"
         "00 " + Fillers(15) + ".\n"
         "\n"
         "[Type 127]:\n"
         "7F 04 FF FE 00 00 " + Fillers(10) + "......\n"
         "\n"},
    };
    // The fake is built anew for each row, so output and answers from one table can't leak into
    // the next.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        fake.SetFirmwareAnswer(row.table);
        EXPECT_EQ(Dump(fake), row.expected);
    }
}

TEST(Dump, StopsAtTheEndOfWhatTheServiceWrote) {
    // Two structures; the table is cut inside the second one, by the
    // Length field or by the service's result.  The cut structure is
    // printed up to the cut, and nothing after it.
    const std::vector<uint8_t> table =
        TableBuilder().Add(127, 0x0100, {}).Add(1, 0x0101, {}, {"ABC"}).Add(127, 0x0102, {}).Bytes();
    // The first structure takes 6 bytes, the second 4 + 4 ("ABC" and its NUL) + 1 = 9 and the
    // third 6, 21 in total. The rows below count from there: a length of 6 + 6 leaves 6 bytes of
    // the second structure, 01 04 01 01 41 42.
    const std::string first = "[Type 127]:\n7F 04 00 01 00 00 " + Fillers(10) + "......\n\n";
    struct Row {
        const char *what;
        // The table length that the answer's header claims. With 500 it exceeds the 21 bytes there
        // are, so the result has to set the bound: 8 header bytes + 6 + 7 = 21 leaves 13 bytes of
        // table.
        uint32_t length_field;
        uint32_t result;   // 0: the answer's size
        std::string expected;
    } rows[] = {
        {"Length cuts the second inside its strings", 6 + 6, 0,
         first + "[Type 1]:\n01 04 01 01 41 42 " + Fillers(10) + "....AB\n\n"},
        {"Length cuts the second before its last NUL", 6 + 8, 0,
         first + "[Type 1]:\n01 04 01 01 41 42 43 00 " + Fillers(8) + "....ABC.\n\n"},
        {"Length ends right after the second", 6 + 9, 0,
         first + "[Type 1]:\n01 04 01 01 41 42 43 00 00 " + Fillers(7) + "....ABC..\n\n"},
        {"Length cuts the second inside its header", 6 + 1, 0, first + "[Type 1]:\n01 " + Fillers(15) + ".\n\n"},
        {"result cuts the second inside its strings", 500, 8 + 6 + 7, first +
         "[Type 1]:\n01 04 01 01 41 42 43 " + Fillers(9) + "....ABC\n\n"},
        {"Length of one byte", 1, 0, "[Type 127]:\n7F " + Fillers(15) + ".\n\n"},
        {"Length 0", 0, 0, ""},
        {"result 0", 18, 0xFFFFFFFF, ""},
        {"result below the header", 18, 7, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        fake.SetFirmwareAnswer(table, row.length_field);
        // In the result column 0 already means that the answer's own size is used, so a row that
        // wants the service to return 0 writes 0xFFFFFFFF and is translated here.
        if (row.result == 0xFFFFFFFF) fake.firmware_results = {0};
        else if (row.result) fake.firmware_results = {row.result};
        EXPECT_EQ(Dump(fake), row.expected);
    }
}

TEST(Dump, FetchesAFreshCopyOfAnyLength) {
    // A table longer than 256 bytes: the second call, then the whole table.
    TableBuilder t;
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        // The handles run from 0x0180 to 0x01B1, so the low byte stays between 0x80 and 0xB1 and
        // the character column is six dots for each structure.
        t.Add(127, static_cast<uint16_t>(0x0180 + i), {});   // no printable byte
        char line[80];
        std::snprintf(line, sizeof line, "7F 04 %02X 01 00 00 ", 0x80 + i);
        expected += "[Type 127]:\n" + std::string(line) + Fillers(10) + "......\n\n";
    }
    // 50 structures of 6 bytes are 300, and the 8 header bytes make 308. If this fell to 256 or
    // less, the first call would be enough and the test would no longer reach the second.
    ASSERT_GT(t.Offset() + 8, 256u);
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    fake.SetFirmwareAnswer(t.Bytes());
    EXPECT_EQ(Dump(fake), expected);
    EXPECT_EQ(fake.Count("firmware 256"), 1u);
    EXPECT_EQ(fake.Count("firmware " + std::to_string(t.Offset() + 8)), 1u);

    // Each dump asks the service again and keeps one copy at a time.
    EXPECT_EQ(Dump(fake), expected);
    EXPECT_EQ(fake.Count("firmware 256"), 2u);
    // Two dumps have run by now, so a single remaining block shows that the second dump released
    // the copy of the first.
    EXPECT_EQ(fake.heap_blocks.size(), 1u);
}

TEST(Dump, NothingToPrintWithoutABuffer) {
    // The table doesn't fit in 256 bytes, so a dump needs two buffers. If heap call 1 fails, the
    // service is not asked at all; if heap call 2 fails, it has been asked once, which gives the
    // expected count of failing - 1.
    for (const int failing : {1, 2}) {
        SCOPED_TRACE("heap call " + std::to_string(failing) + " fails");
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        fake.SetFirmwareAnswer(TableBuilder().Add(1, 1, std::vector<uint8_t>(300, 0x41)).Bytes());
        fake.heap_failures = {failing};
        EXPECT_EQ(Dump(fake), "");
        EXPECT_EQ(fake.Count("firmware "), static_cast<size_t>(failing - 1));
        // With the second allocation failing, this also checks that the first buffer was released
        // and not left behind.
        EXPECT_TRUE(fake.heap_blocks.empty());
    }
}

TEST(Dump, TableThatGrewBetweenTheCallsPrintsNothing) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    fake.SetFirmwareAnswer(TableBuilder().Add(1, 1, std::vector<uint8_t>(300, 0x41)).Bytes());
    fake.heap_fill = fake.firmware;   // what a walk of the unwritten block would print
    // The first call reports 400 bytes and the second 401, one more than was asked for. Such a
    // result means the buffer was not filled, so its content must not be walked.
    fake.firmware_results = {400, 401};
    EXPECT_EQ(Dump(fake), "");
    EXPECT_EQ(fake.Count("firmware "), 2u);
}

TEST(Dump, IgnoresTheDecodedTableAndTheRecords) {
    // After a BIOS-area load of one table, the dump prints what the service
    // answers, and the records stay as they were.
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    const TableBuilder bios = TableBuilder().Add(1, 0x0100, {1, 0, 0, 0}, {"Maker"});
    fake.ServeBiosTable(0x000E0000, bios.Bytes());
    ASSERT_TRUE(PrepareBiosArea());
    ASSERT_EQ(LoadFromBiosArea(), 1);
    // Keeps the address of the record, not a copy, so the check after the dump notices a list that
    // was rebuilt with equal content.
    const uint8_t *system = ListHead(1);
    ASSERT_NE(system, nullptr);
    const size_t blocks = LiveBlockCount();

    // The service's table holds a lone type 127 and the BIOS-area table a type 1, so the printed
    // text shows which of the two was dumped.
    fake.SetFirmwareAnswer(TableBuilder().Add(127, 0x0100, {}).Bytes());
    EXPECT_EQ(Dump(fake), "[Type 127]:\n7F 04 00 01 00 00 " + Fillers(10) + "......\n\n");
    EXPECT_EQ(ListHead(1), system);
    EXPECT_EQ(LiveBlockCount(), blocks);
    // Reading the string through the old record shows that the table copy it points into has
    // survived the dump too.
    EXPECT_STREQ(StringAt(system, offsetof(SystemRecord, Manufacturer)), "Maker");
}

}  // namespace
}  // namespace quorvix
