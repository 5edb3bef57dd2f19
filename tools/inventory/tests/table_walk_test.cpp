// The table the library read, walked by the one structure rule: where a
// broken table stops and why, against the count its entry point announces,
// and where dmidecode -s stops.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fake_library.h"
#include "format.h"
#include "keywords.h"
#include "support/table_builder.h"
#include "table_walk.h"

namespace inventory {
namespace {

using quorvix::test::TableBuilder;

std::vector<uint8_t> Whole() {  // 3 structures and the end of the table
    // Add takes the type, the handle, the bytes after the four-byte header and the strings. The
    // tests below rely on the end-of-table structure, type 127, being the last one.
    TableBuilder t;
    t.Add(0, 0x0000, {1, 2, 0, 0xE8, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"Vendor", "1.0"});
    t.Add(1, 0x0001, {1, 2, 0, 0}, {"Maker", "Model"});
    t.Add(2, 0x0002, {1, 0, 0, 0}, {"Board"});
    t.Add(127, 0xFEFF, {});
    return t.Bytes();
}

std::string Joined(const std::vector<std::string> &lines) {
    std::string out;
    // No lines give an empty string, which the test below uses to tell that there were no
    // warnings.
    for (const std::string &l : lines) out += l + "\n";
    return out;
}

TEST(TableWalk, WhereAndWhyATableStopsAgainstTheCountAnnounced) {
    const std::vector<uint8_t> whole = Whole();
    // Six bytes: the four of the header and the two NULs that close a structure without strings.
    const uint32_t eot = static_cast<uint32_t>(whole.size()) - 6;  // the end-of-table structure
    const auto before_eot = whole.begin() + static_cast<std::ptrdiff_t>(eot);
    std::vector<uint8_t> broken(whole.begin(), before_eot);
    // Type 5, Length 0 and handle 0x0003 with its low byte first, then two bytes of filler. With
    // the 40 zeros added below, 46 bytes lie from the stop to the end, the number the warning has
    // to give.
    const std::vector<uint8_t> zero_length = {5, 0, 3, 0, 0x11, 0x22};
    broken.insert(broken.end(), zero_length.begin(), zero_length.end());
    broken.resize(broken.size() + 40, 0);
    std::vector<uint8_t> unclosed(whole.begin(), before_eot);
    // Length 5 covers the header and one more byte. The strings then hold x, a single NUL and y,
    // so a search for the closing pair of NULs reaches the end of the table.
    unclosed.insert(unclosed.end(), {9, 5, 9, 0, 0, 'x', 0, 'y'});  // no two NULs
    std::vector<uint8_t> padded = whole;
    padded.resize(padded.size() + 100, 0);
    std::vector<uint8_t> garbage_after_end = whole;
    // Read as a structure, these bytes would have Length 1 and be broken. No warning is expected,
    // because type 127 has already ended the walk.
    garbage_after_end.insert(garbage_after_end.end(), {7, 1, 0xFF, 0xFF, 0xFF});
    std::vector<uint8_t> zeros_then_bytes(whole.begin(), before_eot);
    // These zeros take the place of the end-of-table structure. With 0x42 behind them they can't
    // pass for padding, so the walk has to stop at the first zero, where the Length reads 0.
    zeros_then_bytes.resize(zeros_then_bytes.size() + 8, 0);
    zeros_then_bytes.push_back(0x42);

    struct Case {
        const char *name;
        std::vector<uint8_t> table;
        // The count from the entry point; 0 means that none is known, and then no warning may
        // compare against it.
        uint16_t announced;
        uint32_t structures;
        std::optional<uint32_t> stop;   // its offset
        bool short_length;
        std::vector<std::string> says;  // in the warnings, in order
    };
    // The count never cuts the walk short: with 2 announced, all 4 structures are still expected
    // and no stop, only a warning. Wherever a stop is expected its offset is eot, since each
    // broken table keeps the same three whole structures before the damage.
    const Case cases[] = {
        {"whole", whole, 4, 4, std::nullopt, false, {}},
        {"whole, no count", whole, 0, 4, std::nullopt, false, {}},
        {"Length 0 mid-way", broken, 77, 3, eot, true,
         {"the table is broken: structure 4 at offset " + HexNumber(eot, 2) +
              " (type 5, handle 0x0003, Length 0) has a Length below 4",
          "the 46 bytes from there", "the entry point announces 77 structures, the table holds only 3 whole ones"}},
        {"strings not closed", unclosed, 0, 3, eot, false,
         {"the table ends inside structure 4", "(type 9, handle 0x0009, Length 5): it runs past the table's"}},
        {"zeros after the last structure", padded, 4, 4, std::nullopt, false, {}},
        {"bytes after the end of the table", garbage_after_end, 0, 4, std::nullopt, false, {}},
        {"zeros, then a byte", zeros_then_bytes, 0, 3, eot, true, {"has a Length below 4"}},
        {"more than announced", whole, 2, 4, std::nullopt, false,
         {"the table holds 4 structures, more than the 2 its entry point announces"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TableWalk walk = WalkTable(c.table.data(), static_cast<uint32_t>(c.table.size()), c.announced);
        EXPECT_EQ(walk.structures, c.structures);
        // An ASSERT, so that below either both optionals hold a value or neither does, and *c.stop
        // can be read once walk.stop is known to be set.
        ASSERT_EQ(walk.stop.has_value(), c.stop.has_value());
        if (walk.stop) {
            EXPECT_EQ(walk.stop->offset, *c.stop);
            EXPECT_EQ(walk.stop->short_length, c.short_length);
        }
        const std::string text = Joined(TableWarnings(walk));
        // Checks both ways: a case that lists no fragments must give no warnings at all, and one
        // that lists some must give text.
        EXPECT_EQ(text.empty(), c.says.empty()) << text;
        size_t at = 0;
        for (const std::string &part : c.says) {
            // Each search starts where the last fragment was found, so the fragments must come in
            // the order listed. After a miss, at is npos and the rest could only fail too, hence
            // the break.
            at = text.find(part, at);
            EXPECT_NE(at, std::string::npos) << part << " in\n" << text;
            if (at == std::string::npos) break;
        }
    }
}

// Where dmidecode -s stops: before the end-of-table structure, or after the
// count the entry point announces, whichever comes first.
TEST(TableWalk, DmidecodeStopsAtTheEndOfTableOrTheCountAnnounced) {
    const std::vector<uint8_t> whole = Whole();
    const auto length = static_cast<uint32_t>(whole.size());
    EXPECT_EQ(WalkTable(whole.data(), length, 0).dmidecode_end, length - 6);
    // The end-of-table structure is itself the fourth, so a count of 4 would run to the end of the
    // table. The stop before that structure comes first and wins.
    EXPECT_EQ(WalkTable(whole.data(), length, 4).dmidecode_end, length - 6);
    TableBuilder first;
    first.Add(0, 0x0000, {1, 2, 0, 0xE8, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"Vendor", "1.0"});
    // first holds a copy of the first structure alone, so its Offset() is where the second one
    // begins in the whole table.
    EXPECT_EQ(WalkTable(whole.data(), length, 1).dmidecode_end, first.Offset());
    TableBuilder no_end;
    no_end.Add(1, 0x0001, {1, 2, 0, 0}, {"Maker", "Model"});
    // The one announced structure fills the whole table and no type 127 follows, so there is no
    // place short of the end to report.
    EXPECT_EQ(WalkTable(no_end.Bytes().data(), no_end.Offset(), 1).dmidecode_end, std::nullopt);
}

// The table at code 0x100's address, read through the library's memory, and
// -s keeping to the structures before the count.
TEST(TableWalk, TheLibrarysTableAndTheKeywordsWithinTheCount) {
    test::FakeLibrary lib;
    TableBuilder t;
    // Five bytes after the four of the header make Length 9, so the first string starts 9 bytes
    // into the structure. The records built below depend on both numbers.
    t.Add(2, 0x0200, {1, 0, 0, 0, 0}, {"First"});
    const uint32_t second_at = t.Offset();
    t.Add(2, 0x0201, {1, 0, 0, 0, 0}, {"Second"});
    // The table is copied into memory of the fake, because WalkLibraryTable reads it through
    // lib.Access() at the address the info record gives.
    uint8_t *table = lib.Array<uint8_t>(t.Offset());
    std::memcpy(table, t.Bytes().data(), t.Offset());
    auto *info = lib.Make<LibraryInfoRecord>();
    info->Status = VEXO_STATUS_TABLE_READ;
    info->SmbiosMajor = 2;
    info->SmbiosMinor = 8;
    info->TableLength = t.Offset();
    info->TableAddress = table;
    lib.SetHead(VEXO_QUERY_LIBRARY_INFO, info, sizeof *info);
    // The StructureRecords and the baseboard records of both structures.
    std::vector<StructureRecord *> structures;
    std::vector<BaseboardRecord *> boards;
    for (uint32_t at : {0u, second_at}) {
        auto *s = lib.Make<StructureRecord>();
        s->Type = 2;
        s->Length = 9;
        s->Formatted = table + at;
        structures.push_back(s);
        auto *b = lib.Make<BaseboardRecord>();
        b->Type = 2;
        b->Length = 9;
        // Points at the string inside the copied table, just as Formatted points at the structure,
        // so each record can be placed before or after the point where -s stops.
        b->Manufacturer = reinterpret_cast<const char *>(table + at + 9);
        boards.push_back(b);
    }
    structures[0]->Link = structures[1];
    boards[0]->Link = boards[1];
    lib.SetHead(VEXO_QUERY_STRUCTURE(2), structures[0], sizeof(StructureRecord));
    lib.SetHead(VEXO_QUERY_BASEBOARD, boards[0], sizeof(BaseboardRecord));
    // Not const: the loop puts a new walk into inv.table for each count, and the last check clears
    // the table's address.
    Inventory inv = ReadInventory(lib.Access());

    for (const uint16_t announced : {uint16_t{0}, uint16_t{1}}) {
        SCOPED_TRACE(announced);
        inv.table = WalkLibraryTable(lib.Access(), inv, announced);
        ASSERT_TRUE(inv.table);
        // 2 for both counts: the walk still goes through the whole table when 1 is announced, and
        // only the keyword output is cut.
        EXPECT_EQ(inv.table->structures, 2u);
        std::ostringstream out;
        WriteKeyword(inv, *FindKeyword("baseboard-manufacturer"), out);
        // Without a count and without an end-of-table structure nothing stops -s, so both boards
        // are printed. With a count of 1 the second board lies beyond the stop.
        EXPECT_EQ(out.str(), announced ? "First\n" : "First\nSecond\n");
    }
    // An address of 0 means there is no table to read, so the result must be empty rather than a
    // walk of 0 structures.
    inv.library->table_address = 0;
    EXPECT_FALSE(WalkLibraryTable(lib.Access(), inv, 0));
}

}  // namespace
}  // namespace inventory
