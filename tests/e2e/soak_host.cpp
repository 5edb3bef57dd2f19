// A host that loads and unloads QUORVIX.dll over and over, as a long-lived
// application might, and reports what the process keeps: heap bytes in use
// (every heap walked, busy entries summed), the next handle value and the
// next TLS index.  Unusual hosts are one option away: a service's window
// station, a low megabyte with nothing mapped, an address space without
// large free regions.
//
//   soak_host DLL [options]
//     --cycles N        N load / query-every-code / unload cycles after the
//                       warm-up (default 0)
//     --warmup N        warm-up cycles before the first measure (default 20)
//     --threads T       the cycles run on T threads at once (default 1)
//     --hidden-station  first enter a window station without WSF_VISIBLE
//     --own-desktop     first put this thread on a desktop of its own
//     --child-desktop   run the rest in a child started on a desktop of its own
//                       (lpDesktop), and exit with its status
//     --decommit-bios   first decommit 0xF0000-0xFFFFF
//     --reserve MIB     first reserve address space until no MIB MiB are free
//     --hold-companion  first load VEXOHWIO.DLL from the library's folder and
//                       keep it loaded throughout, as a host that uses it too
//
// Output, one item a line:
//   first load ok | first load failed <GetLastError>
//   version <major>.<minor> platform <id>
//   answers <the canonical text of every code's answer, one line each>
//   measure warm|end heap <bytes> handle <value> tls <index>
//   cycles <n> loads <ok> failed <failed> mismatches <m> seconds <s>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "canonical.h"
#include "quorvix.h"
#include "support/process_memory_high.h"

namespace {

using quorvix::e2e::kTypes;
typedef int(__cdecl *IoControlFn)(uint32_t, const void *, uint32_t, void *, uint32_t, uint32_t *);

struct Options {
    const char *dll = nullptr;
    unsigned cycles = 0;
    unsigned warmup = 20;
    unsigned threads = 1;
    bool hidden_station = false;
    bool own_desktop = false;
    bool child_desktop = false;
    bool decommit_bios = false;
    unsigned reserve_mib = 0;
    bool hold_companion = false;
};

// ---- what the process holds ------------------------------------------------

uint64_t HeapBytesInUse() {
    DWORD n = GetProcessHeaps(0, nullptr);
    std::vector<HANDLE> heaps(n + 16);
    n = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
    uint64_t busy = 0;
    for (DWORD i = 0; i < n && i < heaps.size(); ++i) {
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY e;
        e.lpData = nullptr;
        while (HeapWalk(heaps[i], &e))
            if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += e.cbData;
        HeapUnlock(heaps[i]);
    }
    return busy;
}

uintptr_t NextHandle() {
    HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const auto v = reinterpret_cast<uintptr_t>(h);
    CloseHandle(h);
    return v;
}

DWORD NextTlsIndex() {
    const DWORD i = TlsAlloc();
    TlsFree(i);
    return i;
}

void Measure(const char *when) {
    const uint64_t heap = HeapBytesInUse();
    const uintptr_t handle = NextHandle();
    const DWORD tls = NextTlsIndex();
    std::printf("measure %s heap %llu handle %lu tls %lu\n", when, static_cast<unsigned long long>(heap),
                static_cast<unsigned long>(handle), static_cast<unsigned long>(tls));
}

// ---- unusual hosts ---------------------------------------------------------

bool EnterHiddenStation() {
    HWINSTA station = CreateWindowStationA("quorvix-soak", 0, WINSTA_ALL_ACCESS, nullptr);
    return station && SetProcessWindowStation(station);
}

// A desktop that no person looks at, on the visible station: a box shown
// there would never be closed.
bool EnterOwnDesktop() {
    HDESK desktop = CreateDesktopA("quorvix-soak", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    return desktop && SetThreadDesktop(desktop);
}

// Address space reserved for good until no block of min_bytes can be had
// anywhere: an image of that size can then not be held.  (Wine hands out
// space that VirtualQuery reports as reserved, so the system picks the
// addresses here, largest first.)
unsigned ReserveLargeRegions(SIZE_T min_bytes) {
    unsigned reserved = 0;
    for (SIZE_T size = SIZE_T{1} << 30; size >= min_bytes; size /= 2)
        while (VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) ++reserved;
    return reserved;
}

// VEXOHWIO.DLL from the folder of dll, loaded for good: QUORVIX.dll then
// binds this copy at every load and never unloads it.
bool HoldCompanion(const char *dll) {
    std::string path = dll;
    const size_t slash = path.find_last_of("\\/");
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "VEXOHWIO.DLL";
    return LoadLibraryA(path.c_str()) != nullptr;
}

// This program again, without --child-desktop, in a child whose first
// thread starts on a desktop made for it; its exit status.
int RunOnChildDesktop(int argc, char **argv) {
    static char name[] = "quorvix-child";
    if (!CreateDesktopA(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr)) return 100;
    std::string command;
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--child-desktop") != 0) command += std::string(i ? " \"" : "\"") + argv[i] + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.lpDesktop = name;
    PROCESS_INFORMATION pi = {};
    std::fflush(stdout);
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 101;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD status = 102;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return static_cast<int>(status);
}

// ---- one cycle ---------------------------------------------------------------

// Every code's answer in a text that does not depend on where the records
// live: code 1 without its table address, codes 2 to 17 as their lists,
// code 0x100 without its table address, and the code lists (canonical.h).
std::string Answers(IoControlFn query) {
    std::string text;
    EntryPointRecord ep;
    uint32_t got = 0;
    if (query(1, nullptr, 0, &ep, sizeof ep, &got))
        text += "code1 " + quorvix::e2e::DescribeEntryPointRecord(ep) + "\n";
    else
        text += "code1 none\n";
    for (unsigned type = 0; type < kTypes; ++type) {
        const uint32_t size = quorvix::e2e::RecordBytes(type);
        std::vector<uint8_t> head(size, 0), second(size, 0);
        // Code 6 fills the second buffer its Link names with the second
        // processor, whose link leads on into the library.
        const bool processors = type == 4;
        if (processors) quorvix::e2e::PutLink(head.data(), type, second.data());
        if (!query(type + 2, nullptr, 0, head.data(), size, &got)) {
            text += "code" + std::to_string(type + 2) + " none\n";
            continue;
        }
        quorvix::e2e::List list = {head.data()};
        const uint8_t *next = quorvix::PointerFrom<const uint8_t>(quorvix::GetAddress(head.data() + quorvix::e2e::LinkAt(type)));
        if (processors && second[0] != 4) {
            quorvix::e2e::PutLink(head.data(), type, nullptr);   // one processor: the list ends here
            next = nullptr;
        }
        if (next) {
            const quorvix::e2e::List rest = quorvix::e2e::FollowLinks(type, next);
            list.insert(list.end(), rest.begin(), rest.end());
        }
        text += "code" + std::to_string(type + 2) + " " + std::to_string(list.size()) + "\n" +
                quorvix::e2e::DescribeList(type, list);
    }
    LibraryInfoRecord info;
    if (query(VEXO_QUERY_LIBRARY_INFO, nullptr, 0, &info, sizeof info, &got))
        text += "info " + quorvix::e2e::DescribeLibraryInfo(reinterpret_cast<const uint8_t *>(&info)) + "\n";
    else
        text += "info none\n";
    for (unsigned i = 0; i < quorvix::e2e::kCodeLists; ++i) {
        std::vector<uint8_t> head(quorvix::e2e::ListRecordBytes(i), 0);
        quorvix::e2e::List list;
        if (query(quorvix::e2e::ListCode(i), nullptr, 0, head.data(), static_cast<uint32_t>(head.size()), &got))
            list = quorvix::e2e::FollowListLinks(i, head.data());
        if (!list.empty()) text += quorvix::e2e::DescribeCodeList(i, list);
    }
    return text;
}

struct Tally {
    std::atomic<unsigned> loads{0};
    std::atomic<unsigned> failed{0};
    std::atomic<unsigned> mismatches{0};
};

// One load / query / unload; the answers must equal reference (or the
// load must fail when reference is empty).
void Cycle(const char *dll, const std::string &reference, Tally *tally) {
    HMODULE m = LoadLibraryA(dll);
    if (!m) {
        ++tally->failed;
        if (!reference.empty()) ++tally->mismatches;
        return;
    }
    ++tally->loads;
    const auto query = reinterpret_cast<IoControlFn>(reinterpret_cast<void *>(GetProcAddress(m, "VEXOIoControl")));
    if (!query || Answers(query) != reference) ++tally->mismatches;
    FreeLibrary(m);
}

void RunCycles(const Options &o, unsigned cycles, const std::string &reference, Tally *tally) {
    // One thread: this one, so that no thread library state enters the measure.
    if (o.threads == 1) {
        for (unsigned i = 0; i < cycles; ++i) Cycle(o.dll, reference, tally);
        return;
    }
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < o.threads; ++t) {
        const unsigned share = cycles / o.threads + (t < cycles % o.threads ? 1u : 0u);
        pool.emplace_back([&o, share, &reference, tally] {
            for (unsigned i = 0; i < share; ++i) Cycle(o.dll, reference, tally);
        });
    }
    for (std::thread &t : pool) t.join();
}

bool ParseOptions(int argc, char **argv, Options *o) {
    if (argc < 2) return false;
    o->dll = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto number = [&](unsigned *out) {
            if (i + 1 >= argc) return false;
            *out = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
            return true;
        };
        if (a == "--cycles") {
            if (!number(&o->cycles)) return false;
        } else if (a == "--warmup") {
            if (!number(&o->warmup)) return false;
        } else if (a == "--threads") {
            if (!number(&o->threads) || o->threads == 0) return false;
        } else if (a == "--reserve") {
            if (!number(&o->reserve_mib)) return false;
        } else if (a == "--hidden-station") {
            o->hidden_station = true;
        } else if (a == "--own-desktop") {
            o->own_desktop = true;
        } else if (a == "--child-desktop") {
            o->child_desktop = true;
        } else if (a == "--decommit-bios") {
            o->decommit_bios = true;
        } else if (a == "--hold-companion") {
            o->hold_companion = true;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    quorvix::test::UseMemoryAbove4GiB();
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: %s QUORVIX.dll [--cycles N] [--warmup N] [--threads T] [--hidden-station] [--own-desktop] "
                     "[--child-desktop] "
                     "[--decommit-bios] [--reserve MIB] [--hold-companion]\n",
                     argv[0]);
        return 2;
    }
    if (o.child_desktop) return RunOnChildDesktop(argc, argv);
    if (o.hidden_station && !EnterHiddenStation()) {
        std::printf("hidden station failed %lu\n", GetLastError());
        return 1;
    }
    if (o.own_desktop && !EnterOwnDesktop()) {
        std::printf("own desktop failed %lu\n", GetLastError());
        return 1;
    }
    if (o.decommit_bios && !VirtualFree(reinterpret_cast<void *>(0xF0000), 0x10000, MEM_DECOMMIT)) {
        std::printf("decommit failed %lu\n", GetLastError());
        return 1;
    }
    if (o.reserve_mib) std::printf("reserved %u regions\n", ReserveLargeRegions(SIZE_T{o.reserve_mib} << 20));
    if (o.hold_companion && !HoldCompanion(o.dll)) {
        std::printf("companion not loaded %lu\n", GetLastError());
        return 1;
    }

    OSVERSIONINFOA v;
    v.dwOSVersionInfoSize = sizeof v;
    if (GetVersionExA(&v))
        std::printf("version %lu.%lu platform %lu\n", v.dwMajorVersion, v.dwMinorVersion, v.dwPlatformId);

    // The first load gives the reference every later cycle must equal.
    std::string reference;
    if (HMODULE m = LoadLibraryA(o.dll)) {
        const auto query = reinterpret_cast<IoControlFn>(reinterpret_cast<void *>(GetProcAddress(m, "VEXOIoControl")));
        reference = query ? Answers(query) : "no export\n";
        FreeLibrary(m);
        std::printf("first load ok\nanswers\n%sanswers end\n", reference.c_str());
    } else {
        std::printf("first load failed %lu\n", GetLastError());
    }
    std::fflush(stdout);

    Tally warm;
    RunCycles(o, o.warmup, reference, &warm);
    Measure("warm");
    Tally tally;
    const DWORD start = GetTickCount();
    RunCycles(o, o.cycles, reference, &tally);
    const double seconds = (GetTickCount() - start) / 1000.0;
    Measure("end");
    std::printf("cycles %u loads %u failed %u mismatches %u seconds %.3f\n", o.cycles, tally.loads.load(),
                tally.failed.load(), tally.mismatches.load() + warm.mismatches.load(), seconds);
    return 0;
}
