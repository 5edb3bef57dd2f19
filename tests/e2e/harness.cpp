// The end-to-end harness: paths, running a host process, what the core
// makes of a table, what a capture file holds.
#include "harness.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "canonical.h"
#include "decode/decode.h"
#include "served_memory.h"

namespace quorvix::e2e {

// ---- paths --------------------------------------------------------------

fs::path FromUnix(const std::string &unix_path) { return fs::path("Z:" + unix_path).make_preferred(); }

// Dynamically initialised, so another file's static initialiser must not read these. FromUnix maps
// a Unix path onto Wine's Z: drive, so /a/b becomes Z:\a\b.
const fs::path kShipped = FromUnix(E2E_SHIPPED_DIR);
const fs::path kHost = FromUnix(E2E_HOST);
const fs::path kIncomplete = FromUnix(E2E_INCOMPLETE_COMPANION);
const fs::path kWorkRoot = FromUnix(E2E_WORK_DIR);
const fs::path kUnpacked = FromUnix(E2E_UNPACKED_DIR);

// The names must match the AppDefaults keys that E2E::SetUp writes, since the reported version
// hangs on them. The extern declarations in harness.h give these const arrays external linkage.
const char kHost61[] = "host61.exe";
const char kHost62[] = "host62.exe";

// ASSERT_EQ returns from this function only: after a failed create the caller goes on, with the
// failure recorded.
void SetRegistryString(const wchar_t *key, const wchar_t *name, const wchar_t *value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr), ERROR_SUCCESS);
    // The size is in bytes and counts the terminator: "win8" is 5 wide characters, 10 bytes.
    const auto bytes = static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t));
    EXPECT_EQ(RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value), bytes), ERROR_SUCCESS);
    RegCloseKey(k);
}

// ---- running a host -----------------------------------------------------


std::string ReadText(const fs::path &p) {
    // A file that cannot be opened reads as an empty string. Every '\r' is dropped, not just those
    // before '\n'.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

std::string Upper(std::string s) {
    // toupper is undefined for negative values, which a plain char above 0x7F can have.
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Builds the child's environment, runs it with its output sent to files in work, then fills
// HostRun from those files and from the part of Wine's trace this run added.
HostRun RunHost(const fs::path &exe, const std::vector<std::string> &args, const fs::path &cwd,
                std::map<std::string, std::string> env, const fs::path &work, DWORD time_limit_ms) {
    env.emplace("WINEDEBUG", "-all,+relay");
    std::map<std::string, std::string> block;
    if (char *all = GetEnvironmentStringsA()) {
        // The block is a row of NUL-terminated strings that ends with an empty one.
        for (const char *p = all; *p; p += std::strlen(p) + 1) {
            const std::string entry = p;
            // The search starts at 1 because Windows keeps per-drive directories as "=C:=C:\dir",
            // where the name itself begins with '='.
            const size_t eq = entry.find('=', 1);
            if (eq == std::string::npos) continue;
            const std::string key = entry.substr(0, eq);
            // Filtered before env is applied, so VEXOHWIO_ variables the caller passes still reach
            // the host.
            if (Upper(key).rfind("VEXOHWIO_", 0) == 0) continue;
            block[key] = entry.substr(eq + 1);
        }
        FreeEnvironmentStringsA(all);
    }
    // Windows variable names ignore case but the map's keys do not: without the erase, an
    // inherited "Path" would stay beside a given "PATH".
    for (const auto &kv : env) {
        for (auto it = block.begin(); it != block.end();)
            it = Upper(it->first) == Upper(kv.first) ? block.erase(it) : std::next(it);
        if (!kv.second.empty()) block[kv.first] = kv.second;
    }
    // Each entry ends in a NUL and one more closes the block: "A=1\0B=2\0\0".
    std::string env_block;
    for (const auto &kv : block) env_block += kv.first + "=" + kv.second + '\0';
    env_block += '\0';

    // Wine's trace of the host goes to the Unix stderr it inherits from this
    // process, which e2e-run.sh has put into a file: read what it adds.
    const char *trace_file = std::getenv("QUORVIX_E2E_TRACE");
    if (!trace_file) ADD_FAILURE() << "QUORVIX_E2E_TRACE is not set: run the driver through e2e-run.sh";
    const fs::path trace_path = trace_file ? FromUnix(trace_file) : fs::path();
    std::error_code ec;
    // Taken before the host starts, so that boxes from earlier runs are not counted again.
    const uintmax_t trace_from = trace_file ? fs::file_size(trace_path, ec) : 0;
    const fs::path out_path = work / "host.out", err_path = work / "host.err";
    // The handles must be inheritable, and CreateProcessA must be told to inherit, or the host
    // could not write to them.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE out = CreateFileW(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    // Quotes keep a path with spaces as one argument. Nothing is escaped, so arguments must not
    // contain quotes themselves.
    std::string command = "\"" + exe.string() + "\"";
    for (const std::string &a : args) command += " \"" + a + "\"";
    PROCESS_INFORMATION pi = {};
    HostRun run;
    const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, &env_block[0],
                                        cwd.string().c_str(), &si, &pi);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        ADD_FAILURE() << "cannot start " << command << ": error " << GetLastError();
        return run;
    }
    if (WaitForSingleObject(pi.hProcess, time_limit_ms) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 99);
        // TerminateProcess only requests the end. Waiting makes the exit code final (99 here)
        // before it is read.
        WaitForSingleObject(pi.hProcess, INFINITE);
        run.finished = false;
        ADD_FAILURE() << command << " did not finish";
    }
    GetExitCodeProcess(pi.hProcess, &run.exit_code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    run.out = ReadText(out_path);
    // A 64-bit host takes its memory from above 4 GiB: canonical.h's text
    // names every record address below (none at 4-byte pointers).
    const size_t low = run.out.find("LOW-ADDRESS");
    if (low != std::string::npos)
        ADD_FAILURE() << command << ": a record address below 4 GiB: " << run.out.substr(low > 200 ? low - 200 : 0, 400);
    std::string trace;
    if (trace_file) {
        std::ifstream in(trace_path, std::ios::binary);
        // If the size could not be read, trace_from is no real offset, so reading starts at 0.
        in.seekg(static_cast<std::streamoff>(ec ? 0 : trace_from));
        std::stringstream s;
        s << in.rdbuf();
        trace = s.str();
    }
    // Matches only calls with a null owner and a type of 0. Text and caption are captured up to
    // the next quote, and boxes keep the trace's order.
    static const std::regex box(R"re(Call user32\.MessageBoxA\(00000000,[0-9a-fA-F]+ "([^"]*)",[0-9a-fA-F]+ "([^"]*)",00000000\))re");
    for (std::sregex_iterator it(trace.begin(), trace.end(), box), end; it != end; ++it)
        run.boxes.emplace_back((*it)[1].str(), (*it)[2].str());
    // The default WINEDEBUG has no debugstr channel, so this list stays empty unless the caller's
    // env turns it on.
    static const std::regex debug(R"re(:debugstr:OutputDebugStringA "([^"]*)")re");
    for (std::sregex_iterator it(trace.begin(), trace.end(), debug), end; it != end; ++it)
        run.debug_strings.push_back((*it)[1].str());
    return run;
}


// ---- what the core makes of a table --------------------------------------

std::string CoreRecords(const std::vector<uint8_t> &table) {
    // The decoder's state is global: it is reset first so that no earlier records mix in, and
    // again only once the text is built, while copy is still alive.
    ResetDecodeState();
    std::vector<uint8_t> copy = table;
    copy.push_back(0);   // a valid address also for an empty table
    WalkStructureTable(copy.data(), static_cast<uint32_t>(table.size()));
    std::string text;
    for (unsigned type = 0; type < kTypes; ++type) {
        const List list = FollowLinks(type, ListHead(type));
        // The same layout as host.cpp prints, so the result can be compared with
        // HostRun::Records().
        text += "records " + std::to_string(type) + " " + std::to_string(list.size()) + "\n" + DescribeList(type, list);
    }
    ResetDecodeState();
    return text;
}

std::string CoreCodeListRecords(const std::vector<uint8_t> &table) {
    ResetDecodeState();
    std::vector<uint8_t> copy = table;
    copy.push_back(0);
    WalkStructureTable(copy.data(), static_cast<uint32_t>(table.size()));
    std::string text;
    for (unsigned i = 0; i < kCodeLists; ++i) {
        // Works like CoreRecords, but starts from the decoder's head for each code's list. The
        // text pairs with HostRun::CodeListRecords().
        const List list = FollowListLinks(i, g_decode.heads[ListOfCode(ListCode(i))]);
        text += "list " + std::to_string(ListCode(i)) + " " + std::to_string(list.size()) + "\n" +
                DescribeCodeList(i, list);
    }
    ResetDecodeState();
    return text;
}

std::string ExpectedInfo(uint8_t source, uint8_t major, uint8_t minor, uint8_t docrev, uint8_t status,
                         uint32_t length, uint32_t structures) {
    // Zeroed first, so fields not set below are described as 0.
    LibraryInfoRecord r = {};
    r.LibraryMajor = QUORVIX_VERSION_MAJOR;
    r.LibraryMinor = QUORVIX_VERSION_MINOR;
    r.LibraryPatch = QUORVIX_VERSION_PATCH;
    r.Source = source;
    r.SmbiosMajor = major;
    r.SmbiosMinor = minor;
    r.SmbiosDocrev = docrev;
    r.Status = status;
    r.TableLength = length;
    r.StructureCount = structures;
    return DescribeLibraryInfo(reinterpret_cast<const uint8_t *>(&r));
}

std::vector<uint8_t> Slice(const std::vector<uint8_t> &v, size_t from, size_t n) {
    // Testing from first keeps the subtraction from wrapping, and from + n is never formed before
    // it is known to fit. With 10 bytes, from 8 and n 3, 3 > 2 throws.
    if (from > v.size() || n > v.size() - from) throw std::runtime_error("slice outside the file");
    return std::vector<uint8_t>(v.data() + from, v.data() + from + n);
}


std::vector<uint8_t> SynthesizedEntryPoint(const std::vector<uint8_t> &table, uint8_t bcd_revision) {
    const uint32_t n = CountStructures(table);
    // Multi-byte fields are little-endian: length at 6, address at 8, structure count at 12. The
    // revision is byte 14.
    std::vector<uint8_t> entry = {'_', 'D', 'M', 'I', '_', 0, static_cast<uint8_t>(table.size()),
                                  static_cast<uint8_t>(table.size() >> 8), 0, 0, 0, 0, static_cast<uint8_t>(n),
                                  static_cast<uint8_t>(n >> 8), bcd_revision};
    for (size_t i = 0; i < 4; ++i) entry[8 + i] = static_cast<uint8_t>(vexohwio::kServedTableBase >> (8 * i));
    uint8_t sum = 0;
    for (uint8_t b : entry) sum = static_cast<uint8_t>(sum + b);
    // Byte 5 is still 0 while summing, so this makes all 15 bytes add up to 0 modulo 256: a sum of
    // 0x37 gives 0xC9, and 0 gives 0.
    entry[5] = static_cast<uint8_t>(0x100 - sum);
    return entry;
}

Captured Capture(const std::vector<uint8_t> &file) {
    Captured c;
    // The 0x20 minimum covers every header read below and keeps file.size() - 0x20 from wrapping.
    const bool sm = file.size() >= 0x20 && std::memcmp(file.data(), "_SM_", 4) == 0;
    const bool sm3 = file.size() >= 0x20 && std::memcmp(file.data(), "_SM3_", 5) == 0;
    if (sm || sm3) {
        c.anchor = true;
        const uint32_t length = sm ? quorvix::GetU16(&file[0x16]) : quorvix::GetU32(&file[0x0C]);
        // A length beyond the file is cut to what is there: a 0x120-byte dump claiming 0x200
        // yields 0x100 bytes.
        c.table = Slice(file, 0x20, std::min<size_t>(length, file.size() - 0x20));
        const uint8_t major = file[sm ? 6 : 7], minor = file[sm ? 7 : 8];
        // One digit per nibble: version 2.8 becomes 0x28.
        c.entry = SynthesizedEntryPoint(c.table, static_cast<uint8_t>((major << 4) | (minor & 0x0F)));
        return c;
    }
    // Without a full first mebibyte there is no area to scan, and the result keeps anchor false
    // with empty vectors.
    if (file.size() < 0x100000) return c;
    // Anchors are sought on 16-byte boundaries. The last offset, 0xFFF0, leaves room for the
    // 15-byte entry. The first match wins.
    for (uint32_t off = 0; off < 0xFFFF; off += 16) {
        if (std::memcmp(&file[0xF0000 + off], "_DMI_", 5) != 0) continue;
        c.anchor = true;
        c.entry = Slice(file, 0xF0000 + off, 15);
        // The entry's table address is used as an offset into the image, and Slice throws if the
        // table runs past its end.
        c.table = Slice(file, quorvix::GetU32(&c.entry[8]), quorvix::GetU16(&c.entry[6]));
        break;
    }
    return c;
}


ServiceTable FromService() {
    ServiceTable s;
    typedef UINT(WINAPI * Fn)(DWORD, DWORD, PVOID, DWORD);
    const auto fn = reinterpret_cast<Fn>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetSystemFirmwareTable")));
    if (!fn) throw std::runtime_error("no GetSystemFirmwareTable");
    // The first call, with no buffer, asks for the size. The second fills the buffer.
    const UINT size = fn(0x52534D42, 0, nullptr, 0);
    s.answer.resize(size);
    const UINT written = fn(0x52534D42, 0, s.answer.data(), size);
    if (written < 8 || written > size) throw std::runtime_error("the firmware-table service answered nothing");
    // The table follows an 8-byte header whose length field is at offset 4. The check above keeps
    // written - 8 from wrapping, and the smaller of the two lengths is taken.
    s.table = Slice(s.answer, 8, std::min<uint32_t>(quorvix::GetU32(&s.answer[4]), written - 8));
    return s;
}

uint32_t CountStructures(const std::vector<uint8_t> &table) {
    TableView view;
    view.base = table.data();
    view.length = static_cast<uint32_t>(table.size());
    uint32_t n = 0;
    StructureExtent s;
    // Each step resumes at the previous structure's end. The count stops at the first one
    // NextStructure rejects, and an empty table gives 0.
    for (uint32_t pos = 0; pos < view.length && NextStructure(view, pos, &s); pos = s.end) ++n;
    return n;
}

}  // namespace quorvix::e2e
