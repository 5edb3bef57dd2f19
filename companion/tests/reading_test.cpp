// Captures as people hand them over, made from the fixtures: what the
// readers find in each (its kind, its table, whether it is cut short) or
// why it cannot be used, and a sysfs folder's two files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "captures.h"
#include "support/fixture_tables.h"
#include "support/fixtures.h"
#include "support/made_captures.h"

namespace vexohwio {
namespace {

using quorvix::test::ReadFile;
using quorvix::test::ReadFixture;

// A literal is cut at its first NUL on the way through std::string, so bytes that include zeros
// need a byte list.
std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }
uint32_t Size(const std::vector<uint8_t> &v) { return static_cast<uint32_t>(v.size()); }
std::vector<uint8_t> Head(const std::vector<uint8_t> &v, size_t n) { return std::vector<uint8_t>(v.data(), v.data() + n); }
// The range from, from + n must lie inside v; nothing checks it.
std::vector<uint8_t> Slice(const std::vector<uint8_t> &v, size_t from, size_t n) {
    return std::vector<uint8_t>(v.data() + from, v.data() + from + n);
}
std::vector<uint8_t> Padded(std::vector<uint8_t> v, size_t zeros) {
    v.resize(v.size() + zeros, 0);
    return v;
}

using quorvix::test::DumpTable;

// v with the byte at `at` raised by one (a checksum made wrong).
std::vector<uint8_t> Bumped(std::vector<uint8_t> v, size_t at) {
    v.at(at) = static_cast<uint8_t>(v.at(at) + 1);
    return v;
}

// A legacy dump: an "_SM_" dump's "_DMI_" part alone at offset 0, the table
// where it says (0x20).
std::vector<uint8_t> LegacyDump(const std::vector<uint8_t> &sm_dump) {
    std::vector<uint8_t> file = Slice(sm_dump, 0x10, 15);
    file.resize(0x20, 0);
    const std::vector<uint8_t> table = DumpTable(sm_dump);
    file.insert(file.end(), table.begin(), table.end());
    return file;
}

// Reads the fixture anew on each call, so a case may change its copy freely.
std::vector<uint8_t> T480() { return ReadFixture("public/u-root/Lenovo-ThinkPad-T480.bin"); }
std::vector<uint8_t> Vmware() { return ReadFixture("public/u-root/VMWare.bin"); }
// n bytes of the unpacked image starting at offset from, which in a flat image is also the
// physical address.
std::vector<uint8_t> Image(const std::string &name, uint32_t from, uint32_t n) {
    return quorvix::test::ImageBytes(quorvix::test::UnpackedImagePath(name), from, n);
}
std::vector<uint8_t> Jeffgerlap() { return ReadFixture("public/smbios-lib/jeffgerlap_3_2_0.dat"); }

// The file and the expected table are functions, so that fixtures and images are read when a case
// runs and not while the list of cases is being built. A file that cannot be read then troubles
// only the cases that use it.
struct ReadingCase {
    const char *name;
    std::function<std::vector<uint8_t>()> file;
    Capture kind;
    Unusable unusable;
    std::function<std::vector<uint8_t>()> table;   // the table held (usable ones)
    bool cut_short;
    // Adding 1 keeps an anchor at offset 0 apart from no anchor at all. In the copy of the F
    // segment, the entry point at physical 0xF5B40 lies at offset 0x5B40 and is given as 0x5B41.
    uint32_t stray_anchor;   // offset + 1, 0: none
};

// GoogleTest picks this up by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const ReadingCase &c, std::ostream *os) { *os << c.name; }

class Reading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(Reading, ReplaysRightOrSaysWhy) {
    const ReadingCase &c = GetParam();
    const std::vector<uint8_t> file = c.file();
    const CaptureReading r = ReadCaptureFile(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.unusable, c.unusable);
    EXPECT_EQ(CutShort(r), c.cut_short);
    EXPECT_EQ(r.stray_anchor, c.stray_anchor);
    // Unusable cases carry a null table function, and calling an empty std::function throws, so
    // the test has to stop here for them.
    if (c.unusable != Unusable::kNone) return;
    // Either number can be the smaller one. An "_SM3_" maximum of 4096 over the 3061-byte T480
    // table gives 3061, while a file with bytes after its announced table must be compared only up
    // to the announced length.
    const uint32_t length = r.table.held < r.table.announced ? r.table.held : r.table.announced;
    EXPECT_EQ(std::vector<uint8_t>(r.table.table, r.table.table + length), c.table());
}

// Far past the end of the files joined in these cases, so the address cannot be taken for an
// offset into them.
const uint32_t kLinuxTableAddress = 0x7AC6B000;   // where a sysfs entry point of such a laptop puts it

INSTANTIATE_TEST_SUITE_P(
    Companion, Reading,
    ::testing::Values(
        ReadingCase{"uefi_bare_table", quorvix::test::UefiBareTable, Capture::kBareTable, Unusable::kNone,
                    quorvix::test::UefiBareTable, false, 0},
        ReadingCase{"eight_zero_bytes", [] { return std::vector<uint8_t>(8, 0); }, Capture::kServiceBlob,
                    Unusable::kNoStructure, nullptr, false, 0},
        ReadingCase{"memory_image_one_byte_short",
                    [] { return Image("seabios-pc-plain.mem", 0, 0xFFFFF); },
                    Capture::kServiceBlob, Unusable::kNoStructure, nullptr, false, 0xF59A0 + 1},
        ReadingCase{"f_segment_copy",
                    [] { return Image("seabios-pc-full.mem", 0xF0000, 0x10000); },
                    Capture::kServiceBlob, Unusable::kNoStructure, nullptr, false, 0x5B40 + 1},
        ReadingCase{"sysfs_files_concatenated_sm3",
                    [] { return quorvix::test::EntryPointThenTable(T480(), kLinuxTableAddress); }, Capture::kDump,
                    Unusable::kTableOutside, nullptr, false, 0},
        ReadingCase{"sysfs_files_concatenated_sm",
                    [] { return quorvix::test::EntryPointThenTable(Vmware(), kLinuxTableAddress); }, Capture::kDump,
                    Unusable::kTableOutside, nullptr, false, 0},
        ReadingCase{"dump_whose_table_address_lies_in_its_entry_point",
                    [] { return quorvix::test::EntryPointThenTable(Vmware(), 0x10); },
                    Capture::kDump, Unusable::kTableOutside, nullptr, false, 0},
        ReadingCase{"first_mib_of_an_image_whose_table_lies_above",
                    [] { return Image("seabios-pc-full.mem", 0, 0x100000); },
                    Capture::kFlatImage, Unusable::kTableBeyond, nullptr, false, 0},
        ReadingCase{"memory_image", [] { return ReadFile(quorvix::test::UnpackedImagePath("seabios-pc-full.mem")); },
                    Capture::kFlatImage, Unusable::kNone,
                    [] { return Image("seabios-pc-full.mem", 0x00FFFBC0, 1085); }, false, 0},
        ReadingCase{"ovmf_image_without_an_entry_point",
                    [] { return ReadFile(quorvix::test::UnpackedImagePath("ovmf-q35.mem")); }, Capture::kFlatImage,
                    Unusable::kNoEntryPoint, nullptr, false, 0},
        ReadingCase{"sm3_dump_whose_table_lies_at_0x40", [] { return quorvix::test::DumpWithTableAt(T480(), 0x40); },
                    Capture::kDump, Unusable::kNone, [] { return DumpTable(T480()); }, false, 0},
        ReadingCase{"sm_dump_whose_table_lies_at_0x100", [] { return quorvix::test::DumpWithTableAt(Vmware(), 0x100); },
                    Capture::kDump, Unusable::kNone, [] { return DumpTable(Vmware()); }, false, 0},
        ReadingCase{"sm3_maximum_above_the_table",
                    [] { return quorvix::test::Smbios3Dump(DumpTable(T480()), 4096); }, Capture::kDump,
                    Unusable::kNone, [] { return DumpTable(T480()); }, false, 0},
        ReadingCase{"sm3_cut_inside_a_structure",
                    [] { return Head(quorvix::test::Smbios3Dump(DumpTable(T480()), 4096), 3000); }, Capture::kDump,
                    Unusable::kNone, [] { return Head(DumpTable(T480()), 3000 - 0x20); }, true, 0},
        ReadingCase{"sm3_maximum_then_zeros",
                    [] { return Padded(quorvix::test::Smbios3Dump(DumpTable(T480()), 4096), 100); },
                    Capture::kDump, Unusable::kNone, [] { return Padded(DumpTable(T480()), 100); }, false, 0},
        ReadingCase{"sm_dump_cut_at_a_structure_boundary_is_short",
                    [] { return Head(Vmware(), 0x20 + quorvix::test::ListStructures(DumpTable(Vmware()))[5].end); },
                    Capture::kDump, Unusable::kNone,
                    [] { return Head(DumpTable(Vmware()), quorvix::test::ListStructures(DumpTable(Vmware()))[5].end); },
                    true, 0},
        ReadingCase{"dump_holding_only_its_entry_point", [] { return Head(Vmware(), 0x20); }, Capture::kDump,
                    Unusable::kNoStructure, nullptr, false, 0},
        ReadingCase{"dump_cut_inside_its_entry_point", [] { return Head(Vmware(), 4); }, Capture::kDump,
                    Unusable::kTableOutside, nullptr, false, 0},
        ReadingCase{"service_answer_cut_short", [] { return Head(Jeffgerlap(), 600); }, Capture::kServiceBlob,
                    Unusable::kNone, [] { return Slice(Jeffgerlap(), 8, 592); }, true, 0},
        // The table right after the entry point's own bytes, which dmidecode reads.
        ReadingCase{"sm3_dump_whose_table_follows_its_entry_point",
                    [] { return quorvix::test::DumpWithTableAt(T480(), 0x18); }, Capture::kDump, Unusable::kNone,
                    [] { return DumpTable(T480()); }, false, 0},
        ReadingCase{"sm_dump_whose_table_follows_its_entry_point",
                    [] { return quorvix::test::DumpWithTableAt(Vmware(), 0x1F); }, Capture::kDump, Unusable::kNone,
                    [] { return DumpTable(Vmware()); }, false, 0},
        // A wrong checksum: dmidecode finds no entry point in such a file.
        ReadingCase{"legacy_dump", [] { return LegacyDump(Vmware()); }, Capture::kDump, Unusable::kNone,
                    [] { return DumpTable(Vmware()); }, false, 0},
        ReadingCase{"sm3_dump_with_a_wrong_checksum", [] { return Bumped(T480(), 5); }, Capture::kDump,
                    Unusable::kBadChecksum, nullptr, false, 0},
        ReadingCase{"sm_dump_with_a_wrong_checksum", [] { return Bumped(Vmware(), 4); }, Capture::kDump,
                    Unusable::kBadChecksum, nullptr, false, 0},
        ReadingCase{"sm_dump_with_a_wrong_dmi_checksum", [] { return Bumped(Vmware(), 0x15); }, Capture::kDump,
                    Unusable::kBadChecksum, nullptr, false, 0},
        ReadingCase{"legacy_dump_with_a_wrong_checksum", [] { return Bumped(LegacyDump(Vmware()), 5); },
                    Capture::kDump, Unusable::kBadChecksum, nullptr, false, 0},
        ReadingCase{"service_answer_with_an_empty_table", [] { return std::vector<uint8_t>{0, 3, 2, 0, 0, 0, 0, 0}; }, Capture::kServiceBlob,
                    Unusable::kNoStructure, nullptr, false, 0}),
    [](const ::testing::TestParamInfo<ReadingCase> &i) { return std::string(i.param.name); });

// A sysfs folder: its entry point's length, an "_SM3_" maximum included,
// decides whether the table in DMI is cut short.
TEST(Reading, SysfsFolderReadsItsTwoFiles) {
    const std::vector<uint8_t> table = DumpTable(T480());
    struct Row {
        const char *what;
        std::vector<uint8_t> ep, dmi;
        Unusable unusable;
        bool cut_short;
    } rows[] = {
        {"as Linux shows it", quorvix::test::SysfsEntryPoint(T480(), kLinuxTableAddress), table, Unusable::kNone, false},
        {"maximum 4096, DMI of 3061 bytes", quorvix::test::SysfsEntryPoint(T480(), kLinuxTableAddress, 4096), table,
         Unusable::kNone, false},
        {"DMI cut inside a structure", quorvix::test::SysfsEntryPoint(T480(), kLinuxTableAddress), Head(table, 2000),
         Unusable::kNone, true},
        {"an \"_SM_\" entry point, DMI cut", quorvix::test::SysfsEntryPoint(Vmware(), kLinuxTableAddress),
         Head(DumpTable(Vmware()), 20000), Unusable::kNone, true},
        {"an empty DMI", quorvix::test::SysfsEntryPoint(T480(), kLinuxTableAddress), {}, Unusable::kNoStructure, false},
        {"no anchor", Bytes("_XX_\x01\x02"), table, Unusable::kUnknown, false},
        {"a wrong checksum", Bumped(quorvix::test::SysfsEntryPoint(T480(), kLinuxTableAddress), 5), table,
         Unusable::kBadChecksum, false},
        {"a wrong \"_DMI_\" checksum", Bumped(quorvix::test::SysfsEntryPoint(Vmware(), kLinuxTableAddress), 0x15),
         DumpTable(Vmware()), Unusable::kBadChecksum, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const CaptureReading r = ReadSysfsCapture(row.ep.data(), Size(row.ep), row.dmi.data(), Size(row.dmi));
        EXPECT_EQ(r.kind, Capture::kSysfsFolder);
        EXPECT_EQ(r.unusable, row.unusable);
        EXPECT_EQ(CutShort(r), row.cut_short);
        if (row.unusable == Unusable::kNone) {
            EXPECT_EQ(std::vector<uint8_t>(r.table.table, r.table.table + r.table.held), row.dmi);
        }
    }
}

}  // namespace
}  // namespace vexohwio
