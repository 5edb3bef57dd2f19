// Telling a capture file's kind from its bytes (each boundary of the rule),
// reading the table, length and version out of each format, and the view
// the one builder makes of every capture fixture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture_format.h"
#include "captures.h"
#include "served_memory.h"
#include "support/fixture_tables.h"
#include "support/fixtures.h"
#include "support/table_builder.h"
#include "test_heap.h"

namespace vexohwio {
namespace {

using quorvix::test::ReadFile;
using quorvix::test::ReadFixture;
using quorvix::test::TableBuilder;


// The string made from a literal ends at the literal's first NUL, so a case that needs a zero byte
// has to be written as a byte list instead.
std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// One whole structure: type 1, Length 8, one string.
std::vector<uint8_t> OneStructure() {
    TableBuilder t;
    // Comes to 15 bytes: the 4-byte header, 4 more formatted bytes, "Maker" with its NUL and the
    // NUL that closes the strings. Bytes 4 to 7 are 1, 0, 0, 0, which read as a blob header's
    // Length would be 1. The bare table case relies on that likeness, and byte 1 (8) is what tells
    // the two apart.
    t.Add(1, 0x0100, {1, 0, 0, 0}, {"Maker"});
    return t.Bytes();
}

// A RawSMBIOSData header with the given Length, then the bytes.
std::vector<uint8_t> Blob(uint32_t length, const std::vector<uint8_t> &after) {
    // Length is taken as given and not checked against the bytes that follow, so that a case can
    // make the two disagree.
    std::vector<uint8_t> b(8 + after.size(), 0);
    // Bytes 1 and 2 are the major and minor version, here 3.2. A major version of 4 or more would
    // no longer pass for a blob header.
    b[1] = 3;
    b[2] = 2;
    // Little-endian: a Length of 0x10000 is stored as 0, 0, 1, 0 in bytes 4 to 7.
    for (size_t i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    for (size_t i = 0; i < after.size(); ++i) b[8 + i] = after[i];
    return b;
}

struct DetectCase {
    const char *name;
    std::vector<uint8_t> bytes;
    Capture want;
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be printed
// as a dump of the struct's raw bytes.
void PrintTo(const DetectCase &c, std::ostream *os) { *os << c.name; }

class Detect : public ::testing::TestWithParam<DetectCase> {};

TEST_P(Detect, FollowsTheRuleAtEachBoundary) {
    const DetectCase &c = GetParam();
    EXPECT_EQ(DetectCapture(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.want);
}

std::vector<uint8_t> Filled(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }
uint32_t Size(const std::vector<uint8_t> &v) { return static_cast<uint32_t>(v.size()); }
// n must not exceed v.size(), as the end pointer is not checked.
std::vector<uint8_t> Head(const std::vector<uint8_t> &v, size_t n) { return std::vector<uint8_t>(v.data(), v.data() + n); }
// Works on its own copy, and at() throws on an offset past the end rather than writing outside the
// block.
std::vector<uint8_t> WithByte(std::vector<uint8_t> v, size_t at, uint8_t value) {
    v.at(at) = value;
    return v;
}
std::vector<uint8_t> Padded(std::vector<uint8_t> v, size_t zeros) {
    v.resize(v.size() + zeros, 0);
    return v;
}

// With the 15-byte structure, Head(…, 7) stops inside the 8 formatted bytes, and a Length of 8
// covers those but leaves the strings outside, so neither holds a whole first structure. A header
// alone with Length 0 still counts as a blob. The smallest bare structure is 4 header bytes and
// two NULs. The flat image pair is filled with 0xFF so that only the size, 0xFFFFF against
// 0x100000, can decide. The names become test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Companion, Detect,
    ::testing::Values(
        DetectCase{"empty", {}, Capture::kUnknown},
        // Anchors at offset 0, whatever follows, even nothing.
        DetectCase{"sm3_anchor", Bytes("_SM3_"), Capture::kDump},
        DetectCase{"sm_anchor", Bytes("_SM_"), Capture::kDump},
        DetectCase{"dmi_anchor", Bytes("_DMI_\x01\x02"), Capture::kDump},
        DetectCase{"anchor_cut_short", Bytes("_SM"), Capture::kUnknown},
        DetectCase{"anchor_not_at_zero", Bytes(" _SM_xxxxxxxxxxx"), Capture::kUnknown},
        // The BIOS area's end: 0x100000 bytes make a flat image.
        DetectCase{"one_byte_below_a_flat_image", Filled(0xFFFFF, 0xFF), Capture::kUnknown},
        DetectCase{"flat_image", Filled(0x100000, 0xFF), Capture::kFlatImage},
        // Length at 4 against what follows the 8-byte header.
        DetectCase{"blob_length_fits_exactly", Blob(Size(OneStructure()), OneStructure()), Capture::kServiceBlob},
        DetectCase{"blob_length_below_what_follows", Blob(Size(OneStructure()), Padded(OneStructure(), 3)),
                   Capture::kServiceBlob},
        // An answer cut short: its Length need not fit once the header is
        // plausible (byte 1 a major version below 4) and a whole structure follows.
        DetectCase{"blob_length_one_byte_more", Blob(Size(OneStructure()) + 1, OneStructure()),
                   Capture::kServiceBlob},
        DetectCase{"blob_cut_short", Blob(0x10000, Padded(OneStructure(), 3)), Capture::kServiceBlob},
        DetectCase{"blob_cut_inside_its_first_structure", Blob(0x10000, Head(OneStructure(), 7)), Capture::kUnknown},
        DetectCase{"blob_header_only", Blob(0, {}), Capture::kServiceBlob},
        DetectCase{"blob_length_cuts_its_first_structure", Blob(8, OneStructure()), Capture::kUnknown},
        // Byte 1 of 4 is a structure's Length, no major version.
        DetectCase{"blob_header_with_byte_1_of_4", WithByte(Blob(Size(OneStructure()), OneStructure()), 1, 4),
                   Capture::kBareTable},
        DetectCase{"seven_bytes", Filled(7, 0), Capture::kUnknown},
        // A bare table: a whole first structure, whatever its bytes 4 to 7.
        DetectCase{"bare_table_that_looks_like_a_blob_header", OneStructure(), Capture::kBareTable},
        DetectCase{"bare_smallest_structure", {0x7F, 4, 0, 0, 0, 0}, Capture::kBareTable},
        DetectCase{"closing_nuls_missing", {1, 4, 0, 0, 'a', 0, 'b'}, Capture::kUnknown},
        DetectCase{"length_below_4", {1, 3, 0, 0, 0, 0, 0}, Capture::kUnknown},
        DetectCase{"random_bytes", Bytes("\x93\x2f\xe1\x07\xaa\xbb\xcc\xdd\x11\x22\x33"), Capture::kUnknown}),
    [](const ::testing::TestParamInfo<DetectCase> &i) { return std::string(i.param.name); });

TEST(Detect, EveryCaptureFixtureIsWhatItsFolderSays) {
    for (const char *dump : {"public/u-root/VMWare.bin", "public/u-root/Lenovo-ThinkPad-T480.bin",
                             "public/u-root/Asus-UX307LA.bin", "public/jcreekmore-dmidecode/dmidecode.bin"}) {
        const std::vector<uint8_t> f = ReadFixture(dump);
        EXPECT_EQ(DetectCapture(f.data(), static_cast<uint32_t>(f.size())), Capture::kDump) << dump;
    }
    const std::vector<uint8_t> blob = ReadFixture("public/smbios-lib/jeffgerlap_3_2_0.dat");
    EXPECT_EQ(DetectCapture(blob.data(), static_cast<uint32_t>(blob.size())), Capture::kServiceBlob);
    const std::vector<uint8_t> bare = ReadFixture("public/jcreekmore-dmidecode/dmi_v3.bin");
    EXPECT_EQ(DetectCapture(bare.data(), static_cast<uint32_t>(bare.size())), Capture::kBareTable);
    // The flat image is read from the unpacked images, not through ReadFixture like the other
    // captures.
    const std::vector<uint8_t> flat = ReadFile(quorvix::test::UnpackedImagePath("seabios-pc-plain.mem"));
    EXPECT_EQ(DetectCapture(flat.data(), static_cast<uint32_t>(flat.size())), Capture::kFlatImage);
}

// ---- entry points ----------------------------------------------------------

TEST(EntryPoint, EachAnchorGivesItsLengthAddressAndVersion) {
    EntryPoint ep;
    std::vector<uint8_t> sm(0x1F, 0);
    std::memcpy(sm.data(), "_SM_", 4);
    sm[6] = 2, sm[7] = 31, sm[0x16] = 0x84, sm[0x17] = 0x71, sm[0x18] = 0x20, sm[0x1E] = 0x00;   // "_DMI_" revision 0
    ASSERT_TRUE(ReadEntryPoint(sm.data(), 0x1F, &ep));
    EXPECT_EQ(ep.announced, 0x7184u);
    EXPECT_FALSE(ep.maximum);
    EXPECT_EQ(ep.address, 0x20u);
    EXPECT_EQ(ep.size, 0x1Fu);
    EXPECT_EQ(ep.version.major, 2) << "from the major and minor version, not the intermediate revision";
    EXPECT_EQ(ep.version.minor, 31) << "whole: no BCD nibble holds it";

    std::vector<uint8_t> sm3(0x18, 0);
    std::memcpy(sm3.data(), "_SM3_", 5);
    sm3[7] = 3, sm3[8] = 12, sm3[0x0C] = 0x15, sm3[0x0D] = 0x0C, sm3[0x0E] = 0x01;
    sm3[0x10] = 0x40, sm3[0x14] = 0x01;   // the 64-bit address 0x100000040
    ASSERT_TRUE(ReadEntryPoint(sm3.data(), 0x18, &ep));
    EXPECT_EQ(ep.announced, 0x10C15u);
    EXPECT_TRUE(ep.maximum);
    EXPECT_EQ(ep.address, 0x100000040ull);
    EXPECT_EQ(ep.version.major, 3);
    EXPECT_EQ(ep.version.minor, 12);

    std::vector<uint8_t> dmi(15, 0);
    std::memcpy(dmi.data(), "_DMI_", 5);
    dmi[6] = 0x34, dmi[7] = 0x12, dmi[8] = 0xC0, dmi[9] = 0xFB, dmi[10] = 0xFF, dmi[14] = 0x26;
    ASSERT_TRUE(ReadEntryPoint(dmi.data(), 15, &ep));
    EXPECT_EQ(ep.announced, 0x1234u);
    EXPECT_EQ(ep.address, 0x00FFFBC0u);
    EXPECT_EQ(ep.version.major, 2);
    EXPECT_EQ(ep.version.minor, 6);

    // Cut inside its fields: what is missing reads as 0.
    ASSERT_TRUE(ReadEntryPoint(sm.data(), 0x17, &ep));
    EXPECT_EQ(ep.announced, 0x84u);
    EXPECT_EQ(ep.address, 0u);
    EXPECT_FALSE(ReadEntryPoint(sm.data() + 1, 10, &ep));
}

// An entry point with its checksums made right: "_SM3_" (length 0x18 at 6,
// checksum at 5), "_SM_" (length at 5, checksum at 4; its "_DMI_" part's at
// 0x15) or "_DMI_" (checksum at 5).
std::vector<uint8_t> SoundEntryPoint(const char *anchor, uint8_t length = 0) {
    const bool sm3 = std::strcmp(anchor, "_SM3_") == 0, sm = std::strcmp(anchor, "_SM_") == 0;
    std::vector<uint8_t> ep(sm3 ? 0x18 : sm ? 0x1F : 15, 0);
    std::memcpy(ep.data(), anchor, std::strlen(anchor));
    auto fix = [&](size_t from, size_t n, size_t at) {
        ep[at] = 0;
        uint8_t sum = 0;
        for (size_t i = from; i < from + n; ++i) sum = static_cast<uint8_t>(sum + ep[i]);
        ep[at] = static_cast<uint8_t>(0x100 - sum);
    };
    if (sm3) {
        ep[6] = length ? length : 0x18, ep[7] = 3, ep[8] = 2, ep[0x0C] = 0x10, ep[0x10] = 0x18;
        fix(0, ep[6], 5);
    } else if (sm) {
        ep[5] = length ? length : 0x1F, ep[6] = 2, ep[7] = 51, ep[0x1E] = 0x28;
        std::memcpy(&ep[0x10], "_DMI_", 5);
        ep[0x16] = 0x10, ep[0x18] = 0x1F;
        fix(0x10, 15, 0x15);
        fix(0, ep[5], 4);
    } else {
        ep[6] = 0x10, ep[8] = 0x0F, ep[14] = 0x21;
        fix(0, 15, 5);
    }
    return ep;
}

// Each checksum is judged over the bytes its entry point gives (an "_SM_"'s
// length byte of 0x1E, a known firmware quirk, covers 0x1E bytes, as
// dmidecode sums them); the first found wrong is named with its byte, its
// value and the one that would make it right.
TEST(EntryPoint, ChecksumsAreJudgedAndTheWrongOneNamed) {
    struct Row {
        const char *what;
        std::vector<uint8_t> ep;
        Checksum wrong;
        uint8_t at, held, right;
    };
    auto changed = [](std::vector<uint8_t> v, size_t at, int by) {
        v.at(at) = static_cast<uint8_t>(v.at(at) + by);
        return v;
    };
    const std::vector<uint8_t> sm3 = SoundEntryPoint("_SM3_"), sm = SoundEntryPoint("_SM_"),
                               dmi = SoundEntryPoint("_DMI_"), quirk = SoundEntryPoint("_SM_", 0x1E);
    // A length byte of 4 leaves the checksum (byte 5) out: the usual 0x18 count.
    std::vector<uint8_t> short_length = sm3;
    short_length[6] = 4, short_length[5] = static_cast<uint8_t>(sm3[5] + 0x14);
    const Row rows[] = {
        {"sound _SM3_", sm3, Checksum::kRight, 0, 0, 0},
        {"sound _SM_", sm, Checksum::kRight, 0, 0, 0},
        {"sound _DMI_", dmi, Checksum::kRight, 0, 0, 0},
        {"_SM_ of length 0x1E, summed over 0x1E bytes", quirk, Checksum::kRight, 0, 0, 0},
        {"_SM3_ whose length byte leaves its checksum out, summed over 0x18", short_length, Checksum::kRight, 0, 0, 0},
        {"_SM3_ checksum one more", changed(sm3, 5, 1), Checksum::kSm3, 5, static_cast<uint8_t>(sm3[5] + 1), sm3[5]},
        {"_SM3_ version edited", changed(sm3, 8, 1), Checksum::kSm3, 5, sm3[5], static_cast<uint8_t>(sm3[5] - 1)},
        {"_SM3_ last byte edited", changed(sm3, 0x17, 2), Checksum::kSm3, 5, sm3[5], static_cast<uint8_t>(sm3[5] - 2)},
        {"_SM_ version edited", changed(sm, 7, 1), Checksum::kSm, 4, sm[4], static_cast<uint8_t>(sm[4] - 1)},
        {"_SM_ length edited in its _DMI_ part: that checksum first", changed(sm, 0x16, 1), Checksum::kDmi, 0x15,
         sm[0x15], static_cast<uint8_t>(sm[0x15] - 1)},
        {"_SM_ BCD revision edited at its last byte", changed(sm, 0x1E, 3), Checksum::kDmi, 0x15, sm[0x15],
         static_cast<uint8_t>(sm[0x15] - 3)},
        {"_DMI_ address edited", changed(dmi, 9, 1), Checksum::kDmi, 5, dmi[5], static_cast<uint8_t>(dmi[5] - 1)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EntryPoint ep;
        ASSERT_TRUE(ReadEntryPoint(row.ep.data(), Size(row.ep), &ep));
        EXPECT_EQ(ep.wrong, row.wrong);
        if (row.wrong == Checksum::kRight) continue;
        EXPECT_EQ(ep.checksum_at, row.at);
        EXPECT_EQ(ep.checksum, row.held);
        EXPECT_EQ(ep.right, row.right);
    }
    // Bytes missing: not judged (the reader says what else is wrong).
    EntryPoint ep;
    ASSERT_TRUE(ReadEntryPoint(changed(sm, 7, 1).data(), 0x1E, &ep));
    EXPECT_EQ(ep.wrong, Checksum::kRight);
}

// ---- every capture format through the one view builder --------------------

struct Held {
    // The destructor body runs before the members are destroyed, so the view's blocks go back to
    // the heap while th still exists.
    test::TestHeap th;
    ServedMemory m{};
    ~Held() { Release(th.heap(), &m); }
};

// The view of a capture: the "_DMI_" at 0xF0010 (the part of the "_SM_" at
// 0xF0000) and the table it names.
struct View {
    // Both stay empty when the view does not hold them, which callers check through the size of ep
    // before they index it.
    std::vector<uint8_t> ep, table;
};

// Uses EXPECT and not ASSERT because a fatal assertion can only return from a void function. A
// failure is recorded and the caller goes on with whatever View comes back.
View Serve(Held *h, const std::vector<uint8_t> &file, CaptureReading *reading) {
    *reading = ReadCaptureFile(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_EQ(reading->unusable, Unusable::kNone);
    EXPECT_TRUE(BuildTableView(h->th.heap(), reading->table, &h->m));
    View v;
    const uint8_t *ep = Find(h->m, kBiosAreaBase + 0x10, kDmiEntryPointSize);
    if (!ep) return v;
    v.ep.assign(ep, ep + kDmiEntryPointSize);
    // Follows the address and length in the synthesized entry point, as a client would, instead of
    // using kServedTableBase. An entry point that names the wrong range therefore leaves the table
    // empty or different.
    const uint8_t *t = Find(h->m, quorvix::GetU32(ep + 8), quorvix::GetU16(ep + 6));
    if (t) v.table.assign(t, t + quorvix::GetU16(ep + 6));
    return v;
}

// The sum is kept modulo 256. An entry point's checksum byte is chosen to make it 0.
uint8_t Sum(const std::vector<uint8_t> &v) {
    uint8_t s = 0;
    for (uint8_t b : v) s = static_cast<uint8_t>(s + b);
    return s;
}

struct FormatCase {
    const char *name;
    const char *fixture;
    uint8_t bcd;   // the version the view gives
};

class EveryFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(EveryFormat, ViewHoldsTheCapturedTableBehindASynthesizedEntryPoint) {
    const FormatCase &c = GetParam();
    const std::vector<uint8_t> file = ReadFixture(c.fixture);
    const Capture kind = DetectCapture(file.data(), static_cast<uint32_t>(file.size()));
    // The expected table comes from the test support's own extractors, not from ReadCaptureFile,
    // so the reader is not compared with itself. A file that is neither blob nor dump is taken
    // whole, which suits the bare table only; a flat image would need a branch of its own.
    const quorvix::test::ExtractedTable want = kind == Capture::kServiceBlob ? quorvix::test::TableFromRawSmbiosData(file)
                                               : kind == Capture::kDump      ? quorvix::test::TableFromDump(file)
                                                                             : quorvix::test::ExtractedTable{true, file};
    ASSERT_TRUE(want.found);
    Held h;
    CaptureReading reading;
    const View v = Serve(&h, file, &reading);
    // Has to be fatal, since the lines below index into ep.
    ASSERT_EQ(v.ep.size(), kDmiEntryPointSize);
    EXPECT_EQ(std::memcmp(v.ep.data(), "_DMI_", 5), 0);
    EXPECT_EQ(Sum(v.ep), 0);
    EXPECT_EQ(quorvix::GetU32(&v.ep[8]), kServedTableBase);
    EXPECT_EQ(v.ep[14], c.bcd);
    // Equality holds only for tables of at most 65,535 bytes, because the builder cuts longer
    // ones.
    EXPECT_EQ(v.table, want.bytes);
    // Offset 12 is the structure count.
    EXPECT_EQ(quorvix::GetU16(&v.ep[12]), quorvix::test::ListStructures(want.bytes).size());
    EXPECT_FALSE(CutShort(reading)) << "none of these is short";
}

// The version is major in the high nibble and minor in the low one, so 3.2 is 0x32. A bare table
// carries no version and gives 0x00.
INSTANTIATE_TEST_SUITE_P(
    Companion, EveryFormat,
    ::testing::Values(FormatCase{"sm_dump_with_a_zero_dmi_revision", "public/u-root/VMWare.bin", 0x27},
                      FormatCase{"sm_dump", "public/jcreekmore-dmidecode/dmidecode.bin", 0x27},
                      FormatCase{"sm3_dump", "public/u-root/Lenovo-ThinkPad-T480.bin", 0x30},
                      FormatCase{"service_blob", "public/smbios-lib/jeffgerlap_3_2_0.dat", 0x32},
                      FormatCase{"bare_table", "public/jcreekmore-dmidecode/dmi_v3.bin", 0x00}),
    [](const ::testing::TestParamInfo<FormatCase> &i) { return std::string(i.param.name); });

// A dump cut short: served as far as the file holds it, the entry point
// saying that length; the reader reports what it held and what was announced.
TEST(ShortDump, ServesWhatTheFileHolds) {
    const std::vector<uint8_t> whole = ReadFixture("public/u-root/VMWare.bin");
    for (uint32_t cut : {5000u, 20000u}) {
        SCOPED_TRACE(cut);
        // Both cuts fall within the table the entry point announces, so the file is short of it
        // each time.
        const std::vector<uint8_t> file(whole.data(), whole.data() + cut);
        Held h;
        CaptureReading reading;
        const View v = Serve(&h, file, &reading);
        // The table starts at 0x20 in the dump, so a 5000-byte file holds 4968 bytes of it and a
        // 20000-byte file 19968.
        const uint32_t held = cut - 0x20;
        EXPECT_EQ(reading.table.held, held);
        EXPECT_EQ(reading.table.announced, quorvix::GetU16(&whole[0x16]));
        EXPECT_TRUE(CutShort(reading));
        ASSERT_EQ(v.ep.size(), kDmiEntryPointSize);
        // The view must give the length held, not the one announced, or a client would read past
        // the captured bytes into padding.
        EXPECT_EQ(quorvix::GetU16(&v.ep[6]), held);
        EXPECT_EQ(v.table, std::vector<uint8_t>(whole.data() + 0x20, whole.data() + 0x20 + held));
        // A structure broken off at the end is still served as bytes, but only whole structures
        // are counted.
        EXPECT_EQ(quorvix::GetU16(&v.ep[12]), quorvix::test::ListStructures(v.table).size());
        EXPECT_EQ(Sum(v.ep), 0);
    }
}

}  // namespace
}  // namespace vexohwio
