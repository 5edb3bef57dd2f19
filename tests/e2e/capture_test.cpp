// The replay companion under the real loader with every capture format:
// what QUORVIX.dll delivers equals what the decoding core makes of the
// table in the capture; a table cut short is served as far as it goes and
// logged; unusable images are logged by what is wrong with them.  Also the
// companion's own answers (through a host that calls its exports), and the
// system companion's physical-memory section path over firmware images
// (through a test build whose four section calls read an image file).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "canonical.h"
#include "harness.h"
#include "quorvix.h"
#include "served_memory.h"
#include "support/fixtures.h"
#include "support/made_captures.h"

namespace quorvix::e2e {
namespace {

const fs::path kCompanionHost = FromUnix(E2E_COMPANION_HOST);

void WriteFile(const fs::path &p, const std::vector<uint8_t> &bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Fixture(const char *relative) { return test::ReadFixture(relative); }

std::vector<uint8_t> Head(const std::vector<uint8_t> &v, size_t n) { return Slice(v, 0, n); }

std::string Hex8(uint32_t v) {
    char s[11];
    std::snprintf(s, sizeof s, "0x%08X", v);
    return s;
}

// A capture made in the test's folder: the path to replay, the table the
// library should read through it, its version, and the "load short" line
// the companion should write (empty: none).
struct Made {
    fs::path image;
    std::vector<uint8_t> table;
    uint8_t bcd = 0;                 // the "_DMI_" BCD revision
    uint8_t major = 0, minor = 0;    // the version code 0x100 gives: the capture's own
    std::string short_line;
};

// An "_SM_" dump saying another version, its checksum made right.
std::vector<uint8_t> WithSmVersion(std::vector<uint8_t> dump, uint8_t major, uint8_t minor) {
    dump.at(6) = major;
    dump.at(7) = minor;
    dump[4] = 0;
    uint8_t sum = 0;
    for (size_t i = 0; i < vexohwio::kSmEntryPointSize; ++i) sum = static_cast<uint8_t>(sum + dump[i]);
    dump[4] = static_cast<uint8_t>(0x100 - sum);
    return dump;
}

struct CaptureCase {
    const char *name;
    std::function<Made(const fs::path &folder)> make;
};

void PrintTo(const CaptureCase &c, std::ostream *os) { *os << c.name; }

// VMWare.bin ("_SM_" 2.7, a 29,060-byte table) cut to size bytes.
Made CutVmware(const fs::path &folder, size_t size) {
    const std::vector<uint8_t> whole = Fixture("public/u-root/VMWare.bin");
    Made m;
    m.image = folder / ("VMWare-" + std::to_string(size) + ".bin");
    WriteFile(m.image, Head(whole, size));
    m.table = Slice(whole, 0x20, size - 0x20);
    m.bcd = 0x27, m.major = 2, m.minor = 7;
    m.short_line = "load short " + Hex8(static_cast<uint32_t>(size - 0x20)) + " of " + Hex8(quorvix::GetU16(&whole[0x16]));
    return m;
}

const CaptureCase kCaptures[] = {
    {"smbios3_dump",
     [](const fs::path &) {
         Made m;
         m.image = fs::path(test::FixturePath("public/u-root/Lenovo-ThinkPad-T480.bin")).make_preferred();
         const std::vector<uint8_t> f = Fixture("public/u-root/Lenovo-ThinkPad-T480.bin");
         m.table = Slice(f, 0x20, quorvix::GetU32(&f[0x0C]));
         m.bcd = 0x30, m.major = 3, m.minor = 0;
         return m;
     }},
    {"dump_cut_at_5000_bytes", [](const fs::path &d) { return CutVmware(d, 5000); }},
    {"dump_cut_at_20000_bytes", [](const fs::path &d) { return CutVmware(d, 20000); }},
    {"service_blob",
     [](const fs::path &) {
         Made m;
         m.image = fs::path(test::FixturePath("public/smbios-lib/jeffgerlap_3_2_0.dat")).make_preferred();
         const std::vector<uint8_t> f = Fixture("public/smbios-lib/jeffgerlap_3_2_0.dat");
         m.table = Slice(f, 8, quorvix::GetU32(&f[4]));
         m.bcd = 0x32, m.major = 3, m.minor = 2;
         return m;
     }},
    {"bare_table",
     [](const fs::path &) {
         Made m;
         m.image = fs::path(test::FixturePath("public/jcreekmore-dmidecode/dmi_v3.bin")).make_preferred();
         m.table = Fixture("public/jcreekmore-dmidecode/dmi_v3.bin");
         return m;
     }},
    {"uefi_bare_table",
     [](const fs::path &d) {
         // Bytes 4 to 7 of its type 0 read as a blob's Length that fits.
         Made m;
         m.image = d / "uefi.bin";
         m.table = test::UefiBareTable();
         WriteFile(m.image, m.table);
         return m;
     }},
    {"smbios3_dump_whose_table_lies_at_0x40",
     [](const fs::path &d) {
         const std::vector<uint8_t> f = Fixture("public/u-root/Lenovo-ThinkPad-T480.bin");
         Made m;
         m.image = d / "T480-at-0x40.bin";
         WriteFile(m.image, test::DumpWithTableAt(f, 0x40));
         m.table = test::DumpTable(f);
         m.bcd = 0x30, m.major = 3, m.minor = 0;
         return m;
     }},
    {"smbios3_dump_shorter_than_its_maximum",
     [](const fs::path &d) {
         // What dmidecode writes from a sysfs whose entry point says 4,096
         // bytes: the table is whole, nothing is short.
         Made m;
         m.image = d / "T480-4096.bin";
         m.table = test::DumpTable(Fixture("public/u-root/Lenovo-ThinkPad-T480.bin"));
         WriteFile(m.image, test::Smbios3Dump(m.table, 4096));
         m.bcd = 0x30, m.major = 3, m.minor = 0;
         return m;
     }},
    {"service_answer_cut_short",
     [](const fs::path &d) {
         const std::vector<uint8_t> f = Fixture("public/smbios-lib/jeffgerlap_3_2_0.dat");
         Made m;
         m.image = d / "answer-600.bin";
         WriteFile(m.image, Head(f, 600));
         m.table = Slice(f, 8, 592);
         m.bcd = 0x32, m.major = 3, m.minor = 2;
         m.short_line = "load short " + Hex8(592) + " of " + Hex8(quorvix::GetU32(&f[4]));
         return m;
     }},
    {"sysfs_folder_shorter_than_its_maximum",
     [](const fs::path &d) {
         const std::vector<uint8_t> f = Fixture("public/u-root/Lenovo-ThinkPad-T480.bin");
         Made m;
         m.image = d / "tables";
         fs::create_directories(m.image);
         WriteFile(m.image / "smbios_entry_point", test::SysfsEntryPoint(f, 0x7AC6B000, 4096));
         m.table = test::DumpTable(f);
         WriteFile(m.image / "DMI", m.table);
         m.bcd = 0x30, m.major = 3, m.minor = 0;
         return m;
     }},
    // Versions no BCD nibble holds: code 0x100 gives them whole, as the
    // firmware-table source gives the answer's; the BCD byte says 2.9.
    {"smbios_2_31_dump",
     [](const fs::path &d) {
         const std::vector<uint8_t> f = Fixture("public/u-root/VMWare.bin");
         Made m;
         m.image = d / "VMWare-2.31.bin";
         WriteFile(m.image, WithSmVersion(f, 2, 31));
         m.table = test::DumpTable(f);
         m.bcd = 0x29, m.major = 2, m.minor = 31;
         return m;
     }},
    {"service_answer_of_2_51",
     [](const fs::path &d) {
         std::vector<uint8_t> f = Fixture("public/smbios-lib/jeffgerlap_3_2_0.dat");
         f.at(1) = 2, f.at(2) = 51;
         Made m;
         m.image = d / "answer-2.51.bin";
         WriteFile(m.image, f);
         m.table = Slice(f, 8, quorvix::GetU32(&f[4]));
         m.bcd = 0x29, m.major = 2, m.minor = 51;
         return m;
     }},
    {"sysfs_folder",
     [](const fs::path &d) {
         // What Linux shows in /sys/firmware/dmi/tables for the T480.
         const std::vector<uint8_t> f = Fixture("public/u-root/Lenovo-ThinkPad-T480.bin");
         Made m;
         m.image = d / "tables";
         fs::create_directories(m.image);
         WriteFile(m.image / "smbios_entry_point", Head(f, 0x18));
         m.table = Slice(f, 0x20, quorvix::GetU32(&f[0x0C]));
         WriteFile(m.image / "DMI", m.table);
         m.bcd = 0x30, m.major = 3, m.minor = 0;
         return m;
     }},
};

class ReplayCapture : public E2E, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(ReplayCapture, RecordsEqualTheCoreDecodeOfTheTableInIt) {
    const Made m = GetParam().make(Dir("capture"));
    const HostRun run = Replay(m.image);
    ASSERT_TRUE(run.Has("load ok")) << run.out;
    EXPECT_TRUE(run.boxes.empty());
    ASSERT_TRUE(run.Has("code1 1")) << run.out;
    EXPECT_EQ(run.Value("entry"), DescribeEntryPoint(SynthesizedEntryPoint(m.table, m.bcd).data()));
    EXPECT_EQ(run.Value("table"), Hex(m.table.data(), m.table.size()));
    EXPECT_EQ(run.Records(), CoreRecords(m.table));
    EXPECT_NE(run.Records(), CoreRecords({}));
    EXPECT_EQ(run.Value("info"), ExpectedInfo(VEXO_SOURCE_BIOS_AREA, m.major, m.minor, 0, VEXO_STATUS_TABLE_READ,
                                              static_cast<uint32_t>(m.table.size()), CountStructures(m.table)));
    EXPECT_TRUE(run.Has("freed companion absent"));

    std::vector<std::string> want = {"load ok " + m.image.string()};
    if (!m.short_line.empty()) want.insert(want.begin(), m.short_line);
    const std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<long>(want.size())), want);
    EXPECT_EQ(log.back(), "unload");
}

INSTANTIATE_TEST_SUITE_P(E2E, ReplayCapture, ::testing::ValuesIn(kCaptures),
                         [](const ::testing::TestParamInfo<CaptureCase> &i) { return std::string(i.param.name); });

// ---- images it cannot use ----------------------------------------------

struct BadCase {
    const char *name;
    const char *word;   // in the log line "load <word> <path>"
    std::function<fs::path(const fs::path &folder)> make;
};

void PrintTo(const BadCase &c, std::ostream *os) { *os << c.name; }

const BadCase kBad[] = {
    {"missing_file", "missing", [](const fs::path &d) { return d / "no-such.bin"; }},
    {"missing_folder", "missing", [](const fs::path &d) { return d / "no-such" / "x.bin"; }},
    {"plain_folder", "directory",
     [](const fs::path &d) {
         fs::create_directories(d / "folder");
         WriteFile(d / "folder" / "DMI", {1, 4, 0, 0, 0, 0});   // the entry point file is missing
         return d / "folder";
     }},
    {"empty_file", "empty",
     [](const fs::path &d) {
         WriteFile(d / "empty.bin", {});
         return d / "empty.bin";
     }},
    {"random_bytes", "unknown",
     [](const fs::path &d) {
         std::vector<uint8_t> bytes(3000);
         uint32_t x = 12345;
         for (uint8_t &b : bytes) {
             x = x * 1103515245u + 12345u;
             b = static_cast<uint8_t>((x >> 16) | 1);   // never 0: no structure can end
         }
         WriteFile(d / "random.bin", bytes);
         return d / "random.bin";
     }},
    {"eight_zero_bytes", "nostructure",
     [](const fs::path &d) {
         WriteFile(d / "zeros.bin", std::vector<uint8_t>(8, 0));
         return d / "zeros.bin";
     }},
    {"memory_image_one_byte_short", "nostructure",
     [](const fs::path &d) {
         WriteFile(d / "short.mem", test::ImageBytes((kUnpacked / "seabios-pc-plain.mem").string(), 0, 0xFFFFF));
         return d / "short.mem";
     }},
    {"f_segment_copy", "nostructure",
     [](const fs::path &d) {
         WriteFile(d / "fseg.bin", test::ImageBytes((kUnpacked / "seabios-pc-full.mem").string(), 0xF0000, 0x10000));
         return d / "fseg.bin";
     }},
    {"sysfs_files_concatenated", "outside",
     [](const fs::path &d) {
         WriteFile(d / "cat.bin",
                   test::EntryPointThenTable(Fixture("public/u-root/Lenovo-ThinkPad-T480.bin"), 0x7AC6B000));
         return d / "cat.bin";
     }},
    {"dump_with_a_wrong_checksum", "checksum",
     [](const fs::path &d) {
         std::vector<uint8_t> f = Fixture("public/u-root/VMWare.bin");
         f[4] = static_cast<uint8_t>(f[4] + 1);
         WriteFile(d / "bad-sum.bin", f);
         return d / "bad-sum.bin";
     }},
    {"sysfs_folder_with_a_wrong_checksum", "checksum",
     [](const fs::path &d) {
         const std::vector<uint8_t> f = Fixture("public/u-root/Lenovo-ThinkPad-T480.bin");
         std::vector<uint8_t> ep = test::SysfsEntryPoint(f, 0x7AC6B000);
         ep[5] = static_cast<uint8_t>(ep[5] + 1);
         fs::create_directories(d / "tables");
         WriteFile(d / "tables" / "smbios_entry_point", ep);
         WriteFile(d / "tables" / "DMI", test::DumpTable(f));
         return d / "tables";
     }},
    {"sysfs_folder_with_a_bad_entry_point", "unknown",
     [](const fs::path &d) {
         fs::create_directories(d / "tables");
         WriteFile(d / "tables" / "smbios_entry_point", {'_', 'X', 'X', '_', 0, 0});
         WriteFile(d / "tables" / "DMI", {1, 4, 0, 0, 0, 0});
         return d / "tables";
     }},
};

class BadImage : public E2E, public ::testing::WithParamInterface<BadCase> {};

// The log says what is wrong; nothing is served, so the library delivers
// nothing, and it says so the way it says it for a machine without a table.
TEST_P(BadImage, LogsWhatIsWrongAndServesNothing) {
    const BadCase &c = GetParam();
    const fs::path image = c.make(Dir("capture"));
    const HostRun run = Replay(image);
    const std::vector<std::string> log = LogLines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), std::string("load ") + c.word + " " + image.string());
    EXPECT_TRUE(run.Has("code1 0")) << run.out;
    EXPECT_EQ(run.Records(), CoreRecords({}));
    EXPECT_EQ(log.at(1), "map 0x000F0000 0x0000FFFE -> " + NoAddress());
}

INSTANTIATE_TEST_SUITE_P(E2E, BadImage, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadCase> &i) { return std::string(i.param.name); });

// A memory image is served as memory whatever it holds; what the library
// will not find in it is logged before "load ok", and the library says the
// rest: here the table its entry point names lies above the image.
TEST_F(E2E, MemoryImageWhoseTableLiesAboveItIsServedWithANote) {
    const fs::path image = Dir("capture") / "first-mib.mem";
    WriteFile(image, test::ImageBytes((kUnpacked / "seabios-pc-full.mem").string(), 0, 0x100000));
    const HostRun run = Replay(image);
    const std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "load image beyond 0x00FFFBC0 0x0000043D");
    EXPECT_EQ(log[1], "load ok " + image.string());
    EXPECT_EQ(run.boxes, (Boxes{{"VXHW_NT_MapMemory failed", "VxInsHelp"}}));
    EXPECT_EQ(run.Records(), CoreRecords({}));
}

// ---- the companion's exports --------------------------------------------

// The exports as a host calls them: an unmap of an address never mapped is
// ignored (answer 0, logged "ignored"); a 0-byte map at the very end of
// served memory is served, one byte there is not.  For a dump, served
// memory ends with the last page of its table: 29,060 bytes fill 8 pages.
TEST_F(E2E, CompanionExportsAnswerAtTheEdges) {
    const fs::path app = Dir("app");
    PlaceCompanion(app, "replay");
    Copy(kCompanionHost, app / "companion_host.exe");
    const fs::path image = fs::path(test::FixturePath("public/u-root/VMWare.bin")).make_preferred();
    const HostRun run = RunHost(app / "companion_host.exe",
                                {(app / "VEXOHWIO.DLL").string(), "map:F0000:FFFE", "unmap:12345678", "map:108000:0",
                                 "map:108000:1", "map:107FFF:1", "unmap:$0", "unmap:$0"},
                                app, {{"VEXOHWIO_IMAGE", image.string()}, {"VEXOHWIO_LOG", Log().string()}}, work_);
    // Addresses with a pointer's width of digits.
    const std::regex map_line("map (0x[0-9A-F]{8}) (0x[0-9A-F]{8}) -> " + AddressGroup());
    std::istringstream in(run.out);
    std::vector<std::string> results;
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        results.push_back(std::regex_match(l, m, map_line) ? (m[3] == NoAddress() ? "0" : "served") : l);
    }
    ASSERT_EQ(results.size(), 7u) << run.out;
    const std::string unmapped_never = sizeof(void *) == 8 ? "0x0000000012345678" : "0x12345678";
    EXPECT_EQ(results[0], "served");
    EXPECT_EQ(results[1], "unmap " + unmapped_never + " -> 0");
    EXPECT_EQ(results[2], "served") << "0 bytes at the very end";
    EXPECT_EQ(results[3], "0") << "one byte past the end";
    EXPECT_EQ(results[4], "served") << "the last byte";
    EXPECT_EQ(results[5].substr(results[5].size() - 4), "-> 1");
    EXPECT_EQ(results[6].substr(results[6].size() - 4), "-> 0") << "unmapped once only";

    const std::vector<std::string> log = LogLines();
    ASSERT_EQ(log.size(), 9u) << ReadText(Log());
    EXPECT_EQ(log[2], "unmap " + unmapped_never + " ignored");
    EXPECT_EQ(log[8], "unload");
}

// ---- the system companion through \Device\PhysicalMemory -----------------
// 32-bit only: the x64 companion has no section view.
#ifdef E2E_SECTION_COMPANION
const fs::path kSectionCompanion = FromUnix(E2E_SECTION_COMPANION);

class SectionImage : public E2E, public ::testing::WithParamInterface<const char *> {};

// The records through QUORVIX.dll equal the core's decode of the image's
// table; every view the companion mapped is unmapped by the unload, and
// the section is closed.
TEST_P(SectionImage, PhysicalMemorySectionRecordsEqualTheCoreDecode) {
    const fs::path image = kUnpacked / GetParam();
    const Captured want = Capture(test::ReadFile(image.string()));
    ASSERT_TRUE(want.anchor);
    const fs::path app = Dir("app");
    const fs::path exe = PlaceHost(app, kHost61);
    PlaceLibrary(app);
    Copy(kSectionCompanion, app / "VEXOHWIO.DLL");
    const fs::path calls = work_ / "section.log";
    const HostRun run = RunHost(exe, {(app / "QUORVIX.dll").string()}, app,
                                {{"VEXOHWIO_SECTION_IMAGE", image.string()}, {"VEXOHWIO_SECTION_LOG", calls.string()}},
                                work_);
    ASSERT_TRUE(run.Has("load ok")) << run.out;
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(run.Value("entry"), DescribeEntryPoint(want.entry.data()));
    EXPECT_EQ(run.Records(), CoreRecords(want.table));
    EXPECT_TRUE(run.Has("freed companion absent"));

    std::istringstream in(ReadText(calls));
    size_t views = 0, unviews = 0;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        lines.push_back(l);
        views += l.rfind("view ", 0) == 0;
        unviews += l == "unview";
    }
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "open");
    EXPECT_EQ(lines.back(), "close");
    EXPECT_EQ(views, unviews) << ReadText(calls);
    EXPECT_EQ(views, 3u) << "the search view, then the BIOS area and the table for the library";
}

INSTANTIATE_TEST_SUITE_P(PhysicalMemorySection, SectionImage,
                         ::testing::Values("seabios-pc-plain.mem", "seabios-pc-full.mem", "seabios-q35-smp8.mem"));
#endif

}  // namespace
}  // namespace quorvix::e2e
