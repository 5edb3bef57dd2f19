// The public header's table of query codes against the library's records:
// every code the header names has a record description (so a record added
// to the header alone, without its field list, fails here), each with the
// record name and, for this build's width, the size the table states; and
// every record struct the header defines appears in the table.
//
// The configured header is read as text, so this runs in the native builds
// only (their path is one the test program can open as it is).
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "decode/record_fields.h"

namespace quorvix {
namespace {

std::string HeaderText() {
    std::ifstream in(QUORVIX_CONFIGURED_HEADER);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(HeaderTable, EveryCodeHasTheRecordAndSizeTheTableStates) {
    const std::string header = HeaderText();
    ASSERT_FALSE(header.empty()) << QUORVIX_CONFIGURED_HEADER;
    // "    VEXO_QUERY_BIOS = 2,   /* BiosRecord,   35 / 55 */"
    const std::regex row(R"(\n\s*(VEXO_QUERY_\w+) = (0x[0-9A-Fa-f]+|\d+),?\s*/\* (\w+Record),\s*(\d+) / (\d+))");
    std::set<std::string> tabled;
    unsigned rows = 0;
    for (std::sregex_iterator it(header.begin(), header.end(), row), end; it != end; ++it) {
        const std::smatch &m = *it;
        SCOPED_TRACE(m[1].str());
        ++rows;
        const auto code = static_cast<uint32_t>(std::stoul(m[2].str(), nullptr, 0));
        const RecordSpec *record = RecordForCode(code);
        ASSERT_NE(record, nullptr) << "code 0x" << std::hex << code << " has no record in record_fields.h";
        EXPECT_STREQ(record->record_name, m[3].str().c_str());
        const unsigned stated = static_cast<unsigned>(std::stoul(sizeof(void *) == 4 ? m[4].str() : m[5].str()));
        EXPECT_EQ(unsigned{record->size}, stated) << "the size the header's table states at " << sizeof(void *) * 8 << " bits";
        tabled.insert(m[3].str());
    }
    // Codes 1 to 17, 0x100, the typed records and the structure base.
    EXPECT_EQ(rows, kTypeRecordCount + kDetailRecordCount + 3u);

    const std::regex defined(R"(\n\} (\w+Record);)");
    unsigned structs = 0;
    for (std::sregex_iterator it(header.begin(), header.end(), defined), end; it != end; ++it) {
        ++structs;
        EXPECT_EQ(tabled.count((*it)[1].str()), 1u) << (*it)[1].str() << " is in no row of the table of codes";
    }
    EXPECT_EQ(structs, tabled.size());
}

}  // namespace
}  // namespace quorvix

#endif
