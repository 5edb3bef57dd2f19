// The end-to-end harness shared by the test files of test_e2e: the shipped
// DLLs and the host, running a host process with its own environment and
// reading what it printed and which message boxes it showed, what the
// decoding core makes of a table, and a folder per test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "decode/bytes.h"

namespace quorvix::e2e {

namespace fs = std::filesystem;

fs::path FromUnix(const std::string &unix_path);

// Whether this width has the companion yet (the shipped builds and the
// section test build); the cases that need it wait for it.
constexpr bool kWithCompanion = E2E_WITH_COMPANION;

extern const fs::path kShipped;     // the windows-x86 build
extern const fs::path kHost;
extern const fs::path kIncomplete;  // a companion lacking an export
extern const fs::path kWorkRoot;
extern const fs::path kUnpacked;    // the unpacked firmware images

// Executable names: Wine reports a version per executable name.
extern const char kHost61[];   // Windows 7: the BIOS-area source
extern const char kHost62[];   // Windows 8: the firmware-table source

void SetRegistryString(const wchar_t *key, const wchar_t *name, const wchar_t *value);

struct HostRun {
    DWORD exit_code = 0;
    std::string out;
    std::vector<std::pair<std::string, std::string>> boxes;   // (text, caption) shown
    std::vector<std::string> debug_strings;   // OutputDebugStringA texts (with +debugstr)
    bool finished = true;                     // false: killed at the time limit

    bool Has(const std::string &line) const { return ("\n" + out).find("\n" + line + "\n") != std::string::npos; }
    // The lines that begin with one of two words.
    std::string LinesOf(const char *a, const char *b) const {
        std::istringstream in(out);
        std::string line, text;
        while (std::getline(in, line))
            if (line.rfind(a, 0) == 0 || line.rfind(b, 0) == 0) text += line + "\n";
        return text;
    }
    // The record lines: "records ..." and "type ...".
    std::string Records() const { return LinesOf("records ", "type "); }
    // The record lines of the code lists (canonical.h): "list ..." and "code ...".
    std::string CodeListRecords() const { return LinesOf("list ", "code "); }
    std::string Value(const std::string &key) const {
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
        return "(missing)";
    }
};

using Boxes = std::vector<std::pair<std::string, std::string>>;

// A text file with its line ends as "\n" (the host writes "\r\n").
std::string ReadText(const fs::path &p);
// A failed map call's answer as the replay companion's log writes it: "0x"
// and a pointer's width of zeros (8 at x86, 16 at x64).
inline std::string NoAddress() { return "0x" + std::string(2 * sizeof(void *), '0'); }
// An address as the companion logs it, as a regex group: "0x" and a
// pointer's width of hex digits.
inline std::string AddressGroup() { return "(0x[0-9A-F]{" + std::to_string(2 * sizeof(void *)) + "})"; }
std::string Upper(std::string s);

// Runs exe with args in cwd; env entries replace (or, with an empty value,
// remove) variables of this process's environment.  VEXOHWIO_* variables
// are never inherited.  WINEDEBUG is "-all,+relay" unless env names it.  A
// host still running after time_limit_ms is killed (finished is false).
HostRun RunHost(const fs::path &exe, const std::vector<std::string> &args, const fs::path &cwd,
                std::map<std::string, std::string> env, const fs::path &work, DWORD time_limit_ms = 300000);

// The record lines the host prints, as the core makes them of table.
std::string CoreRecords(const std::vector<uint8_t> &table);
// The same for the code lists.
std::string CoreCodeListRecords(const std::vector<uint8_t> &table);

// The "info" line the host prints for a LibraryInfoRecord that says this
// about a table of length bytes and structures structures (table address
// left out).
std::string ExpectedInfo(uint8_t source, uint8_t major, uint8_t minor, uint8_t docrev, uint8_t status,
                         uint32_t length, uint32_t structures);

std::vector<uint8_t> Slice(const std::vector<uint8_t> &v, size_t from, size_t n);
// Whole structures from the start of table (quorvix::NextStructure's rule).
uint32_t CountStructures(const std::vector<uint8_t> &table);

// The legacy entry point and the table of an image, as the library should
// find them.  For a dump, the "_DMI_" entry point the replay companion
// synthesizes: the table's length and whole structures, the dump's SMBIOS
// version as BCD, table address kServedTableBase, checksum made right.
struct Captured {
    bool anchor = false;
    std::vector<uint8_t> entry;   // 15 bytes
    std::vector<uint8_t> table;
};
Captured Capture(const std::vector<uint8_t> &file);

// The "_DMI_" entry point the companions present for a table (of at most
// 65,535 bytes): its length and whole structures, the version given,
// table address kServedTableBase, checksum made right.
std::vector<uint8_t> SynthesizedEntryPoint(const std::vector<uint8_t> &table, uint8_t bcd_revision);

// What this process gets from the firmware-table service: the table inside
// the answer, and the answer's SMBIOS version.
struct ServiceTable {
    std::vector<uint8_t> answer;
    std::vector<uint8_t> table;
};
ServiceTable FromService();

// ---- a folder per test ---------------------------------------------------

class E2E : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        work_ = kWorkRoot / name;
        std::error_code ec;
        fs::remove_all(work_, ec);
        // A process an earlier run left (Wine's desktop process, started by
        // a host's message box, inherits that host's standard handles) can
        // keep a file of the old folder open, so that it cannot be removed:
        // the test then takes a fresh folder beside it.
        for (int n = 2; fs::exists(work_) && n < 100; ++n) {
            work_ = kWorkRoot / (name + "." + std::to_string(n));
            fs::remove_all(work_, ec);
        }
        fs::create_directories(work_);
        SetRegistryString(L"Software\\Wine\\AppDefaults\\host62.exe", L"Version", L"win8");
        SetRegistryString(L"Software\\Wine\\AppDefaults\\host61.exe", L"Version", L"win7");
        SetRegistryString(L"Software\\Wine\\Debug", L"RelayInclude", L"user32.MessageBoxA");
    }

    fs::path Dir(const std::string &name) {
        const fs::path d = work_ / name;
        fs::create_directories(d);
        return d;
    }
    static void Copy(const fs::path &from, const fs::path &to) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }
    // host exe (under the given name) and QUORVIX.dll in dir.
    static fs::path PlaceHost(const fs::path &dir, const char *exe) {
        Copy(kHost, dir / exe);
        return dir / exe;
    }
    static void PlaceLibrary(const fs::path &dir) { Copy(kShipped / "QUORVIX.dll", dir / "QUORVIX.dll"); }
    static void PlaceCompanion(const fs::path &dir, const char *flavour) {
        Copy(kShipped / "companion" / flavour / "VEXOHWIO.DLL", dir / "VEXOHWIO.DLL");
    }
    fs::path Log() const { return work_ / "companion.log"; }
    std::vector<std::string> LogLines() const {
        std::istringstream in(ReadText(Log()));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    // host61 with QUORVIX.dll and the replay companion in one folder, serving image.
    HostRun Replay(const fs::path &image, std::vector<std::string> extra = {}) {
        const fs::path app = Dir("app");
        const fs::path exe = PlaceHost(app, kHost61);
        PlaceLibrary(app);
        PlaceCompanion(app, "replay");
        std::vector<std::string> args = {(app / "QUORVIX.dll").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunHost(exe, args, app, {{"VEXOHWIO_IMAGE", image.string()}, {"VEXOHWIO_LOG", Log().string()}}, work_);
    }

    fs::path work_;
};

}  // namespace quorvix::e2e
