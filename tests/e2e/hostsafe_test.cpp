// Unusual hosts and long-lived ones, under Wine, with the shipped DLLs: a
// service's window station and a desktop of the host's own (no message box
// that nobody could press), a
// Windows 98 compatibility answer with nothing mapped at 0xF0000, and the
// soak: thousands of load / query / unload cycles on every path, after
// which the process holds no more heap, handles or TLS indexes than before.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/fixtures.h"

namespace quorvix::e2e {
namespace {

const fs::path kSoakHost = FromUnix(E2E_SOAK_HOST);

// The soak host runs as host61.exe, host62.exe (the versions the harness
// sets) or host98.exe (the Windows 98 compatibility answer).
const char kHost98[] = "host98.exe";

constexpr unsigned kCycles = 2000;
constexpr long long kGrowthLimit = 16 * 1024;
// A replay image this large cannot be held once the host has reserved
// every free block of kReserveMib.
constexpr unsigned kReserveMib = 64;
constexpr long long kLargeImageBytes = 384ll << 20;

enum class Companion { kNone, kSystem, kReplay };

fs::path VmwareDump() { return fs::path(test::FixturePath("public/u-root/VMWare.bin")).make_preferred(); }

// The soak host's "measure WHEN heap H handle V tls T" line.
struct Measure {
    bool found = false;
    long long heap = 0;
    long long handle = 0;
    long long tls = 0;
};

Measure ParseMeasure(const HostRun &run, const std::string &when) {
    Measure m;
    const std::regex line("(^|\n)measure " + when + " heap ([0-9]+) handle ([0-9]+) tls ([0-9]+)\n");
    std::smatch r;
    if (std::regex_search(run.out, r, line)) {
        m.found = true;
        m.heap = std::stoll(r[2]);
        m.handle = std::stoll(r[3]);
        m.tls = std::stoll(r[4]);
    }
    return m;
}

// The text between "answers" and "answers end": every code's answer.
std::string Answers(const HostRun &run) {
    const size_t from = run.out.find("\nanswers\n");
    const size_t to = run.out.find("answers end\n");
    if (from == std::string::npos || to == std::string::npos || to < from) return "(missing)";
    return run.out.substr(from + 9, to - from - 9);
}

// The end of a host's output, for failure messages.
std::string Tail(const std::string &out) { return out.size() > 600 ? out.substr(out.size() - 600) : out; }

class HostSafe : public E2E {
protected:
    void SetUp() override {
        E2E::SetUp();
        SetRegistryString(L"Software\\Wine\\AppDefaults\\host98.exe", L"Version", L"win98");
    }

    // A folder with the soak host (under exe), QUORVIX.dll and the companion.
    fs::path Place(const std::string &folder, const char *exe, Companion companion) {
        const fs::path dir = Dir(folder);
        Copy(kSoakHost, dir / exe);
        PlaceLibrary(dir);
        if (companion != Companion::kNone) PlaceCompanion(dir, companion == Companion::kSystem ? "system" : "replay");
        return dir;
    }

    HostRun Run(const fs::path &dir, const char *exe, std::vector<std::string> options,
                std::map<std::string, std::string> env, DWORD time_limit_ms) {
        std::vector<std::string> args = {(dir / "QUORVIX.dll").string()};
        args.insert(args.end(), options.begin(), options.end());
        return RunHost(dir / exe, args, dir, std::move(env), work_, time_limit_ms);
    }

    // A sparse file of bytes bytes (zeros), made where the test works.
    fs::path SparseImage(long long bytes) {
        const fs::path path = work_ / "large.img";
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(f, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size;
        size.QuadPart = bytes;
        EXPECT_TRUE(SetFilePointerEx(f, size, nullptr, FILE_BEGIN));
        EXPECT_TRUE(SetEndOfFile(f));
        CloseHandle(f);
        return path;
    }

};

// ---- a service's window station ------------------------------------------

// A flat memory image whose "_DMI_" entry point names a table far outside
// it: both table mappings fail, and the load ends after the map message.
fs::path ImageWithAnUnmappableTable(const fs::path &dir) {
    std::vector<uint8_t> image(0x100000, 0);
    uint8_t ep[15] = {'_', 'D', 'M', 'I', '_', 0, 0x20, 0, 0x78, 0x56, 0x34, 0x12, 1, 0, 0x24};
    uint8_t sum = 0;
    for (uint8_t b : ep) sum = static_cast<uint8_t>(sum + b);
    ep[5] = static_cast<uint8_t>(0x100 - sum);
    std::copy(ep, ep + sizeof ep, image.begin() + 0xF0000);
    const fs::path path = dir / "unmappable-table.mem";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(image.data()),
                                                static_cast<std::streamsize>(image.size()));
    return path;
}

// Where nobody could press OK (a window station without WSF_VISIBLE, a
// desktop of the host's own) each message goes to the debugger instead,
// once, as "caption: text", and the load goes on as after the box; the
// default desktop of the visible station keeps the box.  (Station flags
// that cannot be read are a row of the rule's own test: Wine always reads
// them.)
TEST_F(HostSafe, WhereNobodySeesABoxADebugStringStandsForIt) {
    struct Row {
        const char *what;
        const char *arrangement;   // the soak host's option, or null
        bool unmappable_table;     // else no companion at all
        const char *load;
        std::vector<std::string> debug_strings;
        Boxes boxes;
    } rows[] = {
        {"no companion, hidden station", "--hidden-station", false, "first load failed 1114",
         {"QUORVIX.DLL: Can't Load VEXOHWIO.DLL"}, {}},
        {"no companion, a desktop of the host's own", "--own-desktop", false, "first load failed 1114",
         {"QUORVIX.DLL: Can't Load VEXOHWIO.DLL"}, {}},
        {"no companion, a child started on a desktop of its own", "--child-desktop", false,
         "first load failed 1114", {"QUORVIX.DLL: Can't Load VEXOHWIO.DLL"}, {}},
        {"no companion, default desktop", nullptr, false, "first load failed 1114", {},
         {{"Can't Load VEXOHWIO.DLL", "QUORVIX.DLL"}}},
        {"table that cannot be mapped, hidden station", "--hidden-station", true, "first load ok",
         {"VxInsHelp: VXHW_NT_MapMemory failed"}, {}},
        {"table that cannot be mapped, a desktop of the host's own", "--own-desktop", true, "first load ok",
         {"VxInsHelp: VXHW_NT_MapMemory failed"}, {}},
    };
    for (const Row &row : rows) {
        if (row.unmappable_table && !kWithCompanion) continue;
        SCOPED_TRACE(row.what);
        const fs::path dir = Place(row.what, kHost61, row.unmappable_table ? Companion::kReplay : Companion::kNone);
        std::map<std::string, std::string> env = {{"WINEDEBUG", "-all,+relay,+debugstr"}};
        if (row.unmappable_table) env["VEXOHWIO_IMAGE"] = ImageWithAnUnmappableTable(dir).string();
        std::vector<std::string> options = {"--warmup", "0"};   // one load
        if (row.arrangement) options.push_back(row.arrangement);
        const HostRun run = Run(dir, kHost61, options, env, 60000);
        ASSERT_TRUE(run.finished) << "LoadLibrary did not return";
        EXPECT_TRUE(run.Has(row.load)) << run.out;
        EXPECT_EQ(run.debug_strings, row.debug_strings);
        EXPECT_EQ(run.boxes, row.boxes);
    }
}

// ---- a Windows 98 compatibility answer -----------------------------------

// GetVersionExA says Windows 98 and nothing is mapped at 0xF0000 (as on an
// NT kernel under the compatibility layer): the load maps through the
// companion and delivers exactly what a Windows 7 host gets from the same
// image, code 1 included (its table address aside).
TEST_F(HostSafe, Windows98AnswerTakesTheCompanionWithNothingMappedLow) {
    const std::map<std::string, std::string> env = {{"VEXOHWIO_IMAGE", VmwareDump().string()},
                                                    {"WINEDEBUG", "-all"}};
    const fs::path nt = Place("nt", kHost61, Companion::kReplay);
    const HostRun reference = Run(nt, kHost61, {"--warmup", "0"}, env, 60000);
    ASSERT_TRUE(reference.Has("first load ok")) << reference.out;

    const fs::path old = Place("win98", kHost98, Companion::kReplay);
    const HostRun run = Run(old, kHost98, {"--warmup", "0", "--decommit-bios"}, env, 60000);
    ASSERT_TRUE(run.finished) << "LoadLibrary did not return";
    ASSERT_TRUE(run.Has("version 4.10 platform 1")) << run.out;
    ASSERT_TRUE(run.Has("first load ok")) << run.out;
    EXPECT_EQ(Answers(run), Answers(reference));
    EXPECT_EQ(Answers(run).rfind("code1 5F444D495F", 0), 0u) << "no entry point through the companion";
}

// ---- the soak --------------------------------------------------------------

struct SoakPath {
    const char *name;
    const char *exe;
    Companion companion;
    enum { kNoImage, kVmware, kPlainImage, kTooLarge } image;
    bool loads;
    bool hold_companion = false;   // the host keeps VEXOHWIO.DLL loaded throughout
};

void PrintTo(const SoakPath &p, std::ostream *os) { *os << p.name; }

class Soak : public HostSafe, public ::testing::WithParamInterface<SoakPath> {};

// kCycles cycles after a warm-up: heap growth below 16 KiB in all, not one
// handle and not one TLS index kept, every load's answers equal to the
// first's (or every load failing where the path fails).
TEST_P(Soak, NothingIsKeptPerLoad) {
    const SoakPath &p = GetParam();
    const fs::path dir = Place("app", p.exe, p.companion);
    std::map<std::string, std::string> env = {{"WINEDEBUG", "-all"}};
    std::vector<std::string> options = {"--cycles", std::to_string(kCycles)};
    const fs::path log = work_ / "companion.log";
    if (p.image == SoakPath::kVmware) env["VEXOHWIO_IMAGE"] = VmwareDump().string();
    if (p.image == SoakPath::kPlainImage) env["VEXOHWIO_IMAGE"] = (kUnpacked / "seabios-pc-plain.mem").string();
    if (p.image == SoakPath::kTooLarge) {
        env["VEXOHWIO_IMAGE"] = SparseImage(kLargeImageBytes).string();
        env["VEXOHWIO_LOG"] = log.string();
        options.insert(options.end(), {"--reserve", std::to_string(kReserveMib)});
    }
    if (p.hold_companion) {
        env["VEXOHWIO_LOG"] = log.string();
        options.push_back("--hold-companion");
    }
    const HostRun run = Run(dir, p.exe, options, env, 300000);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exit_code, 0u) << run.out;
    if (p.loads) {
        EXPECT_TRUE(run.Has("first load ok")) << run.out;
    } else {
        EXPECT_TRUE(run.Has("first load failed 1114")) << run.out;
    }
    if (p.image == SoakPath::kTooLarge) {
        // The companion failed for want of memory, not for a missing file.
        EXPECT_EQ(ReadText(log).rfind("load nomemory ", 0), 0u) << ReadText(log).substr(0, 200);
    }
    const std::string cycles = "cycles " + std::to_string(kCycles) + " loads " + std::to_string(p.loads ? kCycles : 0) +
                               " failed " + std::to_string(p.loads ? 0 : kCycles) + " mismatches 0 seconds ";
    EXPECT_NE(run.out.find(cycles), std::string::npos) << Tail(run.out);

    const Measure warm = ParseMeasure(run, "warm"), end = ParseMeasure(run, "end");
    ASSERT_TRUE(warm.found && end.found) << run.out;
    std::smatch seconds;
    std::regex_search(run.out, seconds, std::regex("seconds ([0-9.]+)"));
    std::printf("[ soak ] %s: %u cycles in %s s, heap %+lld bytes, next handle %+lld, next TLS index %+lld\n",
                p.name, kCycles, seconds.size() > 1 ? seconds[1].str().c_str() : "?", end.heap - warm.heap,
                end.handle - warm.handle, end.tls - warm.tls);
    EXPECT_LT(end.heap - warm.heap, kGrowthLimit);
    EXPECT_EQ(end.handle, warm.handle) << "handles kept";
    EXPECT_EQ(end.tls, warm.tls) << "TLS indexes kept";
    if (p.hold_companion) {
        // The companion outlives every load, so whatever a load leaves
        // mapped stays with it: below a byte per cycle, and every address
        // the map call returned given back to the unmap call.
        EXPECT_LT(end.heap - warm.heap, static_cast<long long>(kCycles));
        std::istringstream lines(ReadText(log));
        size_t loads = 0, mapped = 0, unmapped = 0, ignored = 0;
        for (std::string l; std::getline(lines, l);) {
            loads += l.rfind("map 0x000F0000 0x0000FFFE ", 0) == 0;   // the BIOS area
            mapped += l.rfind("map ", 0) == 0 && l.compare(l.size() - NoAddress().size(), NoAddress().size(), NoAddress()) != 0;
            unmapped += l.rfind("unmap ", 0) == 0;
            ignored += l.find(" ignored") != std::string::npos;
        }
        EXPECT_GT(loads, static_cast<size_t>(kCycles));
        EXPECT_EQ(mapped, 2 * loads) << "the BIOS area and the table, every load";
        EXPECT_EQ(unmapped, mapped);
        EXPECT_EQ(ignored, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    HostSafe, Soak,
    ::testing::Values(SoakPath{"firmware_table", kHost62, Companion::kNone, SoakPath::kNoImage, true},
                      SoakPath{"system_companion", kHost61, Companion::kSystem, SoakPath::kNoImage, true},
                      SoakPath{"replay_vmware", kHost61, Companion::kReplay, SoakPath::kVmware, true},
                      SoakPath{"replay_vmware_companion_held", kHost61, Companion::kReplay, SoakPath::kVmware, true,
                               true},
                      // Its table lies 0x59C0 above a 64 KiB boundary, where the
                      // first table mapping starts (a served dump's table lies on one).
                      SoakPath{"replay_image_companion_held", kHost61, Companion::kReplay, SoakPath::kPlainImage,
                               true, true},
                      SoakPath{"no_companion", kHost61, Companion::kNone, SoakPath::kNoImage, false},
                      SoakPath{"companion_without_memory", kHost61, Companion::kReplay, SoakPath::kTooLarge, false}),
    [](const ::testing::TestParamInfo<SoakPath> &i) { return std::string(i.param.name); });

// Eight threads load, query every code and unload at once: no crash, every
// answer equal to the first load's.
TEST_F(HostSafe, EightThreadsLoadAndUnloadAtOnce) {
    for (const bool firmware : {true, false}) {
        if (!firmware && !kWithCompanion) continue;
        SCOPED_TRACE(firmware ? "firmware table" : "replay companion");
        const char *exe = firmware ? kHost62 : kHost61;
        const fs::path dir = Place(firmware ? "firmware" : "replay", exe, firmware ? Companion::kNone : Companion::kReplay);
        std::map<std::string, std::string> env = {{"WINEDEBUG", "-all"}};
        if (!firmware) env["VEXOHWIO_IMAGE"] = VmwareDump().string();
        const HostRun run = Run(dir, exe, {"--threads", "8", "--cycles", std::to_string(kCycles)}, env, 300000);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, 0u) << run.out;
        EXPECT_TRUE(run.Has("first load ok")) << run.out;
        const std::string cycles =
            "cycles " + std::to_string(kCycles) + " loads " + std::to_string(kCycles) + " failed 0 mismatches 0 ";
        EXPECT_NE(run.out.find(cycles), std::string::npos) << Tail(run.out);
    }
}

}  // namespace
}  // namespace quorvix::e2e
