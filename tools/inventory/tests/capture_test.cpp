// --dump-bin: the file made from the firmware-table service's answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include "capture.h"
#include "capture_format.h"
#include "options.h"

namespace inventory {
namespace {

using Bytes = std::vector<uint8_t>;

// Lays out one structure as it stands in a table: length formatted bytes, then the string set.
// strings is a run of NUL-ended strings closed by an empty one, and the literal's own final NUL is
// that empty one, so "Maker\0" "Model X\0" gives 6 + 8 bytes and the closing zero makes 15. length
// must be at least 4, as the header bytes are written by index.
Bytes Structure(uint8_t type, uint8_t length, uint16_t handle, const char *strings) {
    Bytes s(length, 0);
    s[0] = type;
    s[1] = length;
    s[2] = static_cast<uint8_t>(handle);
    s[3] = static_cast<uint8_t>(handle >> 8);
    if (!*strings) {
        // A structure without strings still ends in two zeros: this one and the one pushed below
        // for both cases.
        s.push_back(0);
    } else {
        for (const char *p = strings; *p; p += std::strlen(p) + 1) s.insert(s.end(), p, p + std::strlen(p) + 1);
    }
    s.push_back(0);
    return s;
}

// A table of a BIOS structure (two strings), a longer system structure and
// the end of table.
Bytes Table() {
    // With its strings this structure takes 24 + 10 = 34 bytes, the system structure 27 + 15 = 42
    // and the end 4 + 2 = 6, so the table is 82 bytes long.
    Bytes t = Structure(0, 0x18, 0, "Acme\0" "1.0\0");
    const Bytes system = Structure(1, 0x1B, 1, "Maker\0" "Model X\0");
    const Bytes end = Structure(127, 4, 2, "");
    t.insert(t.end(), system.begin(), system.end());
    t.insert(t.end(), end.begin(), end.end());
    return t;
}

// Builds the service's answer: an 8-byte header with the version in bytes 1 and 2 and the table's
// length from byte 4, then the table. announced is passed apart from the table, so that a test can
// make the header claim more than the answer holds.
Bytes Answer(uint8_t major, uint8_t minor, const Bytes &table, uint32_t announced) {
    Bytes a(8 + table.size(), 0);
    a[1] = major;
    a[2] = minor;
    // Little-endian: an announced 82 gives 0x52 in byte 4 and zeros in bytes 5 to 7.
    for (size_t i = 0; i < 4; ++i) a[4 + i] = static_cast<uint8_t>(announced >> (8 * i));
    std::copy(table.begin(), table.end(), a.begin() + 8);
    return a;
}

// Adds n bytes modulo 256. An entry point's checksum byte is chosen so that its whole range adds
// up to 0, which is what the tests compare with. The range must lie inside b, as nothing here
// bounds it.
uint8_t Sum(const Bytes &b, size_t from, size_t n) {
    uint8_t s = 0;
    for (size_t i = from; i < from + n; ++i) s = static_cast<uint8_t>(s + b[i]);
    return s;
}


TEST(DumpBin, LegacyEntryPointCountsStructuresWithTheOneRule) {
    const Bytes table = Table();
    Bytes trailing = table;
    trailing.insert(trailing.end(), {0x01, 0x02, 0x03});  // no whole structure
    // The announced length covers the loose bytes too, so header and answer agree and the one note
    // expected below can only be about those bytes.
    const Bytes answer = Answer(2, 7, trailing, static_cast<uint32_t>(trailing.size()));
    const DumpFile d = DumpFromServiceAnswer(answer.data(), static_cast<uint32_t>(answer.size()));
    ASSERT_EQ(d.error, "");
    const Bytes &b = d.bytes;
    // An ASSERT, because the checks below read the entry point at fixed offsets and would run past
    // a shorter result.
    ASSERT_EQ(b.size(), kDumpTableOffset + table.size());  // the three loose bytes left out
    ASSERT_EQ(d.notes.size(), 1u);
    EXPECT_NE(d.notes[0].find("3 bytes after the last whole structure"), std::string::npos);
    EXPECT_EQ(std::memcmp(b.data(), "_SM_", 4), 0);
    EXPECT_EQ(std::memcmp(b.data() + 0x10, "_DMI_", 5), 0);
    // The outer range of 0x1F bytes contains the inner one of 0x0F bytes at 0x10, so both sums can
    // be 0 only if the inner checksum is settled before the outer one is taken over it.
    EXPECT_EQ(Sum(b, 0, 0x1F), 0);
    EXPECT_EQ(Sum(b, 0x10, 0x0F), 0);
    EXPECT_EQ(b[5], 0x1F);
    EXPECT_EQ(b[6], 2);
    EXPECT_EQ(b[7], 7);
    // This field holds the size of the largest structure, not of the first: 27 + 15 = 42 bytes
    // against the 34 of the BIOS structure.
    EXPECT_EQ(quorvix::GetU16(b.data() + 0x08), 0x1B + 15u);  // the system structure: formatted area and strings
    EXPECT_EQ(quorvix::GetU16(b.data() + 0x16), table.size());
    EXPECT_EQ(quorvix::GetU32(b.data() + 0x18), kDumpTableOffset);
    EXPECT_EQ(quorvix::GetU16(b.data() + 0x1C), 3u);
    // The revision as BCD, one digit in each half: 2.7 is 0x27.
    EXPECT_EQ(b[0x1E], 0x27);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), b.begin() + kDumpTableOffset));
    EXPECT_EQ(vexohwio::DetectCapture(b.data(), static_cast<uint32_t>(b.size())), vexohwio::Capture::kDump);
}

TEST(DumpBin, SmbiosThreeEntryPointKeepsTheWholeAnswer) {
    Bytes table = Table();
    // Two loose bytes again, but from version 3 they stay in the file and raise no note: the
    // length in this entry point is a maximum, and it carries no structure count that they could
    // upset.
    table.insert(table.end(), {0xAA, 0xBB});
    const Bytes answer = Answer(3, 2, table, static_cast<uint32_t>(table.size()));
    const DumpFile d = DumpFromServiceAnswer(answer.data(), static_cast<uint32_t>(answer.size()));
    ASSERT_EQ(d.error, "");
    const Bytes &b = d.bytes;
    EXPECT_TRUE(d.smbios3);
    EXPECT_TRUE(d.notes.empty());
    EXPECT_EQ(std::memcmp(b.data(), "_SM3_", 5), 0);
    EXPECT_EQ(Sum(b, 0, 0x18), 0);
    EXPECT_EQ(b[6], 0x18);
    EXPECT_EQ(b[7], 3);
    EXPECT_EQ(b[8], 2);
    EXPECT_EQ(b[10], 1);
    EXPECT_EQ(quorvix::GetU32(b.data() + 0x0C), table.size());
    EXPECT_EQ(quorvix::GetU32(b.data() + 0x10), kDumpTableOffset);
    // The table's address has 64 bits here; this is its upper half.
    EXPECT_EQ(quorvix::GetU32(b.data() + 0x14), 0u);
    EXPECT_EQ(b.size(), kDumpTableOffset + table.size());
    EXPECT_TRUE(std::equal(table.begin(), table.end(), b.begin() + kDumpTableOffset));
}

TEST(DumpBin, AnswerShorterThanItsLengthGivesWhatItHolds) {
    const Bytes table = Table();
    // The header promises 182 bytes and 82 follow. The file must state the 82, or a reader of the
    // dump would run past its end.
    const Bytes answer = Answer(2, 4, table, static_cast<uint32_t>(table.size() + 100));
    const DumpFile d = DumpFromServiceAnswer(answer.data(), static_cast<uint32_t>(answer.size()));
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(quorvix::GetU16(d.bytes.data() + 0x16), table.size());
    ASSERT_FALSE(d.notes.empty());
    EXPECT_NE(d.notes[0].find("announces"), std::string::npos);
}

TEST(DumpBin, LegacyTableLongerThanSixteenBitsIsCutAtAWholeStructure) {
    Bytes table;
    // 5 formatted bytes, 40 digits with their NUL and the closing zero: 47 bytes. The loop below
    // stops at 1396 of them, 65,612 bytes, more than a 16-bit length can state.
    const Bytes oem = Structure(11, 5, 0, "0123456789012345678901234567890123456789\0");
    while (table.size() < 0x10000 + oem.size()) table.insert(table.end(), oem.begin(), oem.end());
    const Bytes answer = Answer(2, 8, table, static_cast<uint32_t>(table.size()));
    const DumpFile d = DumpFromServiceAnswer(answer.data(), static_cast<uint32_t>(answer.size()));
    ASSERT_EQ(d.error, "");
    const uint32_t kept = quorvix::GetU16(d.bytes.data() + 0x16);
    EXPECT_LE(kept, 0xFFFFu);
    // No remainder means that the cut falls between two structures: 1394 of them fit, in 65,518
    // bytes.
    EXPECT_EQ(kept % oem.size(), 0u);
    EXPECT_EQ(quorvix::GetU16(d.bytes.data() + 0x1C), kept / oem.size());
    // One more structure would not have fitted, so nothing was dropped without need.
    EXPECT_GT(kept + oem.size(), 0xFFFFu);
}

TEST(DumpBin, UnusableAnswers) {
    const Bytes header_only = Answer(2, 4, {}, 0);
    // The second byte gives the structure a length of 0x18, yet only three bytes are there, fewer
    // even than a structure's 4-byte header.
    const Bytes no_whole_structure = Answer(3, 0, {0x00, 0x18, 0x00}, 3);
    for (const Bytes *a : {&header_only, &no_whole_structure}) {
        const DumpFile d = DumpFromServiceAnswer(a->data(), static_cast<uint32_t>(a->size()));
        EXPECT_TRUE(d.bytes.empty());
        EXPECT_NE(d.error.find("no whole structure"), std::string::npos) << d.error;
    }
    const uint8_t four[4] = {};
    EXPECT_NE(DumpFromServiceAnswer(four, 4).error.find("fewer than its 8-byte header"), std::string::npos);
}

// The run of --dump-bin: each failure names the path and exits 1; a written
// file gets a summary line.
TEST(DumpBin, RunNamesThePathAndExitsOneOnEachFailure) {
    const Bytes answer = Answer(3, 1, Table(), static_cast<uint32_t>(Table().size()));
    Bytes written;
    std::string written_to;
    // The answer is held by reference and copied out on each call, so the same lambda serves the
    // failing write and the good run.
    const auto service = [&answer](Bytes *out, std::string *) { *out = answer; return true; };
    const auto no_service = [](Bytes *, std::string *error) {
        *error = "this Windows has no firmware-table service";
        return false;
    };
    // Eight zeros are a complete header with a length of 0: the service call itself succeeds, and
    // the run must fail later, when the answer is turned into a file.
    const auto empty_service = [](Bytes *out, std::string *) { *out = Bytes(8, 0); return true; };
    // Keeps what it is given, so the test can tell whether a write happened and with which path
    // and bytes.
    const auto disk = [&](const std::string &path, const Bytes &bytes, std::string *) {
        written_to = path;
        written = bytes;
        return true;
    };
    const auto full_disk = [](const std::string &, const Bytes &, std::string *error) {
        *error = "cannot write the file: No space left on device";
        return false;
    };
    struct Case {
        CaptureSystem system;
        const char *said;
    };
    const Case failures[] = {
        {{no_service, disk}, "no firmware-table service"},
        {{empty_service, disk}, "holds no whole structure"},
        {{service, full_disk}, "No space left on device"},
    };
    for (const Case &c : failures) {
        std::ostringstream out, err;
        EXPECT_EQ(CaptureToFile("C:\\m.bin", c.system, out, err), kExitUsage);
        // rfind with position 0 matches at the start only, so this asks that the message begin
        // with the program, the option and the path.
        EXPECT_EQ(err.str().rfind("quorvix-inventory: --dump-bin C:\\m.bin: ", 0), 0u) << err.str();
        EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
    }
    // The first two cases had a disk that would have taken the bytes, so an empty result shows
    // that nothing is written once the service's part has failed.
    EXPECT_TRUE(written.empty());

    std::ostringstream out, err;
    ASSERT_EQ(CaptureToFile("m.bin", {service, disk}, out, err), kExitDelivered);
    EXPECT_EQ(written_to, "m.bin");
    // The file must hold exactly what the conversion returns for the same answer, with nothing
    // added on the way to the disk.
    EXPECT_EQ(written, DumpFromServiceAnswer(answer.data(), static_cast<uint32_t>(answer.size())).bytes);
    EXPECT_EQ(out.str(), "Wrote m.bin: SMBIOS 3.1, 3 structures, " + std::to_string(Table().size()) +
                             " table bytes at 0x20 behind a \"_SM3_\" entry point.\n");
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace inventory
