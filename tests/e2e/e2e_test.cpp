// End-to-end tests under Wine: real host processes load the shipped
// QUORVIX.dll and VEXOHWIO.DLL (copied into a folder per test) through the
// real loader, and what they are given is compared with what the decoding
// core, linked in here, makes of the same table.  Message boxes are read from
// Wine's relay trace of user32.MessageBoxA on the host's standard error.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "canonical.h"
#include "harness.h"
#include "quorvix.h"
#include "served_memory.h"
#include "support/fixtures.h"

namespace quorvix::e2e {
namespace {

// ---- the BIOS-area source through the replay companion -------------------

struct ImageCase {
    const char *name;
    const char *fixture;   // relative to the fixtures, or an unpacked firmware image
    bool unpacked;
};

void PrintTo(const ImageCase &c, std::ostream *os) { *os << c.name; }

class ReplayImage : public E2E, public ::testing::WithParamInterface<ImageCase> {};

// Every fixture with a "_DMI_" anchor: the entry point, the table bytes at
// its address and every record equal what the core makes of the same table;
// at unload the companion has seen the BIOS-area mapping and the table
// mapping unmapped, each with what its map call returned, and is gone.
TEST_P(ReplayImage, RecordsEqualTheCoreDecodeOfTheSameTable) {
    const ImageCase &c = GetParam();
    const fs::path image = c.unpacked ? kUnpacked / c.fixture : fs::path(test::FixturePath(c.fixture)).make_preferred();
    const Captured want = Capture(test::ReadFile(image.string()));
    ASSERT_TRUE(want.anchor);

    const HostRun run = Replay(image);
    ASSERT_TRUE(run.Has("load ok")) << run.out;
    EXPECT_TRUE(run.Has("version 6.1"));
    EXPECT_TRUE(run.Has("companion loaded"));
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(run.Has("code1 1"));
    EXPECT_EQ(run.Value("entry"), DescribeEntryPoint(want.entry.data()));
    EXPECT_EQ(run.Value("table"), Hex(want.table.data(), want.table.size()));
    EXPECT_EQ(run.Records(), CoreRecords(want.table));
    // Codes 0x100 and up: the version of the "_SM_" entry point before the
    // "_DMI_" (the image's own, or the one the companion puts there).
    const uint8_t bcd = want.entry[14];
    EXPECT_EQ(run.Value("info"), ExpectedInfo(VEXO_SOURCE_BIOS_AREA, bcd >> 4, bcd & 0x0F, 0, VEXO_STATUS_TABLE_READ,
                                              static_cast<uint32_t>(want.table.size()), CountStructures(want.table)));
    EXPECT_TRUE(run.Has("info-address table"));
    EXPECT_EQ(run.CodeListRecords(), CoreCodeListRecords(want.table));
    if (!run.Has("records 4 0")) {
        EXPECT_TRUE(run.Has("code6-plain same")) << "code 6 without a second buffer";
    }
    EXPECT_TRUE(run.Has("freed companion absent")) << "the companion was not released";

    const std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front(), "load ok " + image.string());
    EXPECT_EQ(log.back(), "unload");
    const std::regex bios_map("map 0x000F0000 0x0000FFFE -> " + AddressGroup());
    std::smatch m;
    ASSERT_TRUE(std::regex_match(log[1], m, bios_map)) << log[1];
    EXPECT_NE(m[1], NoAddress());
    // The host's memory lies above 4 GiB at x64, and so does the mapping.
    EXPECT_TRUE(sizeof(void *) == 4 || std::stoull(m[1].str(), nullptr, 16) >> 32 != 0) << log[1];
    const std::regex any_map("map 0x[0-9A-F]{8} 0x[0-9A-F]{8} -> " + AddressGroup());
    std::vector<std::string> mapped, unmaps;
    for (const std::string &l : log) {
        if (std::regex_match(l, m, any_map) && m[1] != NoAddress()) mapped.push_back("unmap " + m[1].str());
        if (l.rfind("unmap ", 0) == 0) unmaps.push_back(l);
    }
    ASSERT_EQ(mapped.size(), 2u) << ReadText(Log());
    EXPECT_EQ(unmaps, mapped);
}

INSTANTIATE_TEST_SUITE_P(
    E2E, ReplayImage,
    ::testing::Values(ImageCase{"table_inside_bios_area", "seabios-pc-plain.mem", true},
                      ImageCase{"table_in_high_memory", "seabios-pc-full.mem", true},
                      ImageCase{"eight_processors_high", "seabios-q35-smp8.mem", true},
                      ImageCase{"dump_vmware", "public/u-root/VMWare.bin", false},
                      ImageCase{"dump_asus", "public/u-root/Asus-UX307LA.bin", false},
                      ImageCase{"dump_gigabyte", "public/u-root/Gigabyte-GA-MA74GMT-S2.bin", false},
                      ImageCase{"dump_thinkpad_w510", "public/u-root/Lenovo-ThinkPad-W510.bin", false},
                      ImageCase{"dump_supermicro", "public/u-root/SuperMicro-X9DBL.bin", false},
                      ImageCase{"dump_satellite", "public/u-root/satellite_pro_l70_testdata.bin", false},
                      ImageCase{"dump_jcreekmore", "public/jcreekmore-dmidecode/dmidecode.bin", false},
                      ImageCase{"dump_smbios3_only", "public/u-root/Lenovo-ThinkPad-T480.bin", false}),
    [](const ::testing::TestParamInfo<ImageCase> &i) { return std::string(i.param.name); });

class NoAnchor : public E2E, public ::testing::WithParamInterface<ImageCase> {};

// No "_DMI_" in the BIOS area: one message, the load succeeds, every query
// answers 0.
TEST_P(NoAnchor, MessageAndEveryQueryAnswersZero) {
    const ImageCase &c = GetParam();
    const fs::path image = c.unpacked ? kUnpacked / c.fixture : fs::path(test::FixturePath(c.fixture)).make_preferred();
    const HostRun run = Replay(image);
    ASSERT_TRUE(run.Has("load ok")) << run.out;
    EXPECT_EQ(run.boxes, (Boxes{{"Can't find DMI Entry Point", "QUORVIX.DLL"}}));
    EXPECT_EQ(LogLines().front(), "load image noanchor");
    EXPECT_TRUE(run.Has("code1 0"));
    EXPECT_EQ(run.Records(), CoreRecords({}));
    EXPECT_EQ(run.Value("info"), ExpectedInfo(VEXO_SOURCE_BIOS_AREA, 0, 0, 0, VEXO_STATUS_NO_ENTRY_POINT, 0, 0));
    EXPECT_TRUE(run.Has("info-address null"));
    EXPECT_EQ(run.CodeListRecords(), CoreCodeListRecords({}));
    EXPECT_TRUE(run.Has("freed companion absent"));
}

INSTANTIATE_TEST_SUITE_P(E2E, NoAnchor,
                         ::testing::Values(ImageCase{"ovmf_image", "ovmf-q35.mem", true}),
                         [](const ::testing::TestParamInfo<ImageCase> &i) { return std::string(i.param.name); });

// ---- the system companion and the firmware-table source ------------------

// A 6.1 host through the system companion gets the service's table with a
// legacy entry point that describes it.
TEST_F(E2E, SystemCompanionServesTheFirmwareTable) {
    const ServiceTable service = FromService();
    const fs::path app = Dir("app");
    const fs::path exe = PlaceHost(app, kHost61);
    PlaceLibrary(app);
    PlaceCompanion(app, "system");
    const HostRun run = RunHost(exe, {(app / "QUORVIX.dll").string()}, app, {}, work_);
    ASSERT_TRUE(run.Has("load ok")) << run.out;
    EXPECT_TRUE(run.Has("version 6.1"));
    EXPECT_TRUE(run.boxes.empty());
    ASSERT_TRUE(run.Has("code1 1")) << run.out;

    ASSERT_LE(service.table.size(), vexohwio::kLegacyTableLimit) << "Wine's table is expected to be small";
    std::vector<uint8_t> entry = {'_', 'D', 'M', 'I', '_', 0, static_cast<uint8_t>(service.table.size()),
                                  static_cast<uint8_t>(service.table.size() >> 8), 0, 0, 0, 0,
                                  static_cast<uint8_t>(CountStructures(service.table)),
                                  static_cast<uint8_t>(CountStructures(service.table) >> 8),
                                  static_cast<uint8_t>((service.answer[1] << 4) | (service.answer[2] & 0x0F))};
    // The checksum is right for the physical address the companion chose.
    const uint32_t physical = vexohwio::kServedTableBase;
    for (int i = 0; i < 4; ++i) entry[8 + static_cast<size_t>(i)] = static_cast<uint8_t>(physical >> (8 * i));
    uint8_t sum = 0;
    for (uint8_t b : entry) sum = static_cast<uint8_t>(sum + b);
    entry[5] = static_cast<uint8_t>(0x100 - sum);
    EXPECT_EQ(run.Value("entry"), DescribeEntryPoint(entry.data()));
    EXPECT_EQ(run.Value("table"), Hex(service.table.data(), service.table.size()));
    EXPECT_EQ(run.Records(), CoreRecords(service.table));
    // The version of the companion's "_SM_" entry point: the service's.
    EXPECT_EQ(run.Value("info"),
              ExpectedInfo(VEXO_SOURCE_BIOS_AREA, service.answer[1], service.answer[2], 0, VEXO_STATUS_TABLE_READ,
                           static_cast<uint32_t>(service.table.size()), CountStructures(service.table)));
    EXPECT_TRUE(run.Has("info-address table"));
    EXPECT_EQ(run.CodeListRecords(), CoreCodeListRecords(service.table));
    EXPECT_TRUE(run.Has("freed companion absent"));
}

// A 6.2 host gets the firmware-table source: the records of the table this
// test gets from the service, no entry point, and no companion (a logging
// replay companion beside the DLL logs nothing).
void ExpectFirmwareTableSource(const HostRun &run, const fs::path &log) {
    ASSERT_TRUE(run.Has("load ok")) << run.out;
    EXPECT_TRUE(run.Has("version 6.2"));
    EXPECT_TRUE(run.Has("companion absent"));
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(run.Has("code1 0"));
    const ServiceTable service = FromService();
    EXPECT_EQ(run.Records(), CoreRecords(service.table));
    EXPECT_EQ(run.Value("info"),
              ExpectedInfo(VEXO_SOURCE_FIRMWARE_TABLE, service.answer[1], service.answer[2], service.answer[3],
                           VEXO_STATUS_TABLE_READ, static_cast<uint32_t>(service.table.size()),
                           CountStructures(service.table)));
    EXPECT_TRUE(run.Has("info-address other"));   // the buffer: no entry point names it
    EXPECT_EQ(run.CodeListRecords(), CoreCodeListRecords(service.table));
    EXPECT_FALSE(fs::exists(log)) << ReadText(log);
}

TEST_F(E2E, Version62HostGetsTheFirmwareTableSource) {
    const fs::path app = Dir("app");
    const fs::path exe = PlaceHost(app, kHost62);
    PlaceLibrary(app);
    if (kWithCompanion) PlaceCompanion(app, "replay");
    const fs::path image = kUnpacked / "seabios-pc-plain.mem";
    const HostRun run = RunHost(exe, {(app / "QUORVIX.dll").string()}, app,
                            {{"VEXOHWIO_IMAGE", image.string()}, {"VEXOHWIO_LOG", Log().string()}}, work_);
    ExpectFirmwareTableSource(run, Log());
    EXPECT_NE(run.Records(), CoreRecords({})) << "Wine's table has records";
}

// The same with a richer table: run inside a private mount namespace where
// /sys/class/dmi/id holds our own files (rich-dmi.sh sets that up).
TEST_F(E2E, Version62HostWithARicherFirmwareTable) {
    const char *state = std::getenv("QUORVIX_E2E_DMI");
    if (!state || std::strcmp(state, "mounted") != 0)
        GTEST_SKIP() << "no private /sys/class/dmi/id: " << (state ? state : "not run through rich-dmi.sh");
    const fs::path app = Dir("app");
    const fs::path exe = PlaceHost(app, kHost62);
    PlaceLibrary(app);
    if (kWithCompanion) PlaceCompanion(app, "replay");
    const HostRun run = RunHost(exe, {(app / "QUORVIX.dll").string()}, app, {{"VEXOHWIO_LOG", Log().string()}}, work_);
    ExpectFirmwareTableSource(run, Log());
    EXPECT_NE(run.Records().find("\"Quorvix Test BIOS Works\""), std::string::npos) << run.Records();
    EXPECT_NE(run.Records().find("\"Bench Model 9\""), std::string::npos);
}

// ---- where the companion is looked for ---------------------------------

// Planted in the current directory and in a PATH folder, the companion is
// not loaded: the load fails with "Can't Load VEXOHWIO.DLL", and the planted
// replay companion never logs its load.
TEST_F(E2E, CompanionInCurrentDirectoryOrPathIsNotLoaded) {
    const fs::path app = Dir("app"), cwd = Dir("cwd"), on_path = Dir("on-path");
    const fs::path exe = PlaceHost(app, kHost61);
    PlaceLibrary(app);
    PlaceCompanion(cwd, "replay");
    PlaceCompanion(on_path, "replay");
    const char *path = std::getenv("PATH");
    const HostRun run = RunHost(exe, {(app / "QUORVIX.dll").string()}, cwd,
                            {{"VEXOHWIO_LOG", Log().string()},
                             {"VEXOHWIO_IMAGE", (kUnpacked / "seabios-pc-plain.mem").string()},
                             {"PATH", on_path.string() + ";" + (path ? path : "")}},
                            work_);
    EXPECT_TRUE(run.Has("load failed 1114")) << run.out;
    EXPECT_EQ(run.boxes, (Boxes{{"Can't Load VEXOHWIO.DLL", "QUORVIX.DLL"}}));
    EXPECT_TRUE(run.Has("companion absent"));
    EXPECT_FALSE(fs::exists(Log())) << ReadText(Log());
}

// The companion of the other package beside the program (the file names
// are the same): its load fails with ERROR_BAD_EXE_FORMAT, and the one
// message says which width the program needs; the load fails as without a
// companion.
TEST_F(E2E, CompanionOfTheOtherWidthNamesTheWidthNeeded) {
    const fs::path app = Dir("app");
    const fs::path exe = PlaceHost(app, kHost61);
    PlaceLibrary(app);
    Copy(FromUnix(E2E_OTHER_WIDTH_COMPANION), app / "VEXOHWIO.DLL");
    const HostRun run = RunHost(exe, {(app / "QUORVIX.dll").string()}, app, {}, work_);
    EXPECT_TRUE(run.Has("load failed 1114")) << run.out;
    const Boxes want = sizeof(void *) == 8
                           ? Boxes{{"VEXOHWIO.DLL is not a 64-bit DLL (take the win64 package's)", "QUORVIX.DLL"}}
                           : Boxes{{"VEXOHWIO.DLL is not a 32-bit DLL (take the win32 package's)", "QUORVIX.DLL"}};
    EXPECT_EQ(run.boxes, want);
}

// The host executable's folder, and the folder of QUORVIX.dll, are each searched.
TEST_F(E2E, CompanionIsFoundInTheHostFolderAndInTheLibraryFolder) {
    for (const bool beside_host : {true, false}) {
        SCOPED_TRACE(beside_host ? "beside the host" : "beside QUORVIX.dll");
        const fs::path app = Dir(beside_host ? "a/app" : "b/app"), lib = Dir(beside_host ? "a/lib" : "b/lib");
        const fs::path exe = PlaceHost(app, kHost61);
        PlaceLibrary(lib);
        PlaceCompanion(beside_host ? app : lib, "replay");
        const fs::path log = work_ / (beside_host ? "a.log" : "b.log");
        const fs::path image = kUnpacked / "seabios-pc-plain.mem";
        const HostRun run = RunHost(exe, {(lib / "QUORVIX.dll").string()}, work_,
                                {{"VEXOHWIO_IMAGE", image.string()}, {"VEXOHWIO_LOG", log.string()}}, work_);
        EXPECT_TRUE(run.Has("load ok")) << run.out;
        EXPECT_TRUE(run.Has("code1 1"));
        EXPECT_EQ(ReadText(log).rfind("load ok ", 0), 0u) << ReadText(log);
    }
}

// ---- failed loads ------------------------------------------------------

TEST_F(E2E, CompanionLackingAnExportMakesTheLoadFail) {
    const fs::path app = Dir("app");
    const fs::path exe = PlaceHost(app, kHost61);
    PlaceLibrary(app);
    Copy(kIncomplete, app / "VEXOHWIO.DLL");
    const HostRun run = RunHost(exe, {(app / "QUORVIX.dll").string()}, app, {}, work_);
    EXPECT_TRUE(run.Has("load failed 1114")) << run.out;
    EXPECT_EQ(run.boxes, (Boxes{{"VEXOHWIO.DLL is Incorrect", "QUORVIX.DLL"}}));
    EXPECT_TRUE(run.Has("companion absent")) << "the incomplete companion was not released";
}

// ---- many threads ------------------------------------------------------

// 8 threads, a million queries of every code, each answer byte for byte
// what the core makes of the table the DLL read (the 128-processor dump).
TEST_F(E2E, EightThreadsQueryEveryCodeAMillionTimes) {
    const fs::path image = fs::path(test::FixturePath("public/u-root/VMWare.bin")).make_preferred();
    const Captured want = Capture(test::ReadFile(image.string()));
    const HostRun run = Replay(image, {"--threads", "8", "1000000", Hex(want.entry.data(), want.entry.size())});
    ASSERT_TRUE(run.Has("load ok")) << run.out;
    EXPECT_EQ(run.Value("threads"), "8 calls 1000000 mismatches 0");
}

}  // namespace
}  // namespace quorvix::e2e
