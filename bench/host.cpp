/*
 * Supplies the benchmark's clock, thread release, process timing and library loading, once for
 * Windows and once for POSIX systems. What one side does not support is a stub returning the same
 * value as a failure, so callers need no separate case for it. Both versions of RunThreads clear
 * g_go and g_ready, start threads that check in through g_ready and spin on g_go, and then release
 * them together. Those two flags are shared by the whole process, so only one RunThreads may be
 * active at a time.
 */
#include "host.h"

#include <atomic>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <thread>
// POSIX leaves the declaration of environ to the program; posix_spawn needs it to pass the
// environment on to the child.
extern char **environ;
#endif

namespace bench {
namespace {

std::atomic<int> g_go{0};
std::atomic<unsigned> g_ready{0};

// Bundles function and argument because CreateThread passes a single pointer. The threads read it
// after they are released, so it must live until they are joined.
struct ThreadStart {
    void (*fn)(void *);
    void *arg;
};

// Checks in first, then spins instead of sleeping, so the release involves no wake-up delay. The
// acquire load pairs with the release store in RunThreads.
void WaitThenRun(const ThreadStart *start) {
    g_ready.fetch_add(1);
    while (g_go.load(std::memory_order_acquire) == 0) {
    }
    start->fn(start->arg);
}

}  // namespace

#ifdef _WIN32

// The shipping toolchain (win32 thread model) has no std::thread, so the
// threads are the system's own.
namespace {
DWORD WINAPI ThreadMain(LPVOID p) {
    WaitThenRun(static_cast<const ThreadStart *>(p));
    return 0;
}
}  // namespace

uint64_t NowNs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const uint64_t ticks = static_cast<uint64_t>(now.QuadPart);
    const uint64_t hz = static_cast<uint64_t>(frequency.QuadPart);
    // Whole seconds and the remainder are converted separately, since ticks * 1000000000 would
    // overflow 64 bits after about 31 minutes of ticks at 10 MHz. At that rate 25000003 ticks give
    // 2000000000 + 500000300 ns.
    return ticks / hz * 1000000000ull + ticks % hz * 1000000000ull / hz;
}

unsigned CoreCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

const char *VariantName() { return sizeof(void *) == 8 ? "windows-x64 (wine64)" : "windows-x86 (Wine)"; }

uint64_t RunThreads(unsigned n, void (*fn)(void *), void *const *args) {
    std::vector<ThreadStart> starts(n);
    std::vector<HANDLE> threads(n);
    g_go.store(0);
    g_ready.store(0);
    for (unsigned i = 0; i < n; ++i) {
        starts[i] = {fn, args[i]};
        threads[i] = CreateThread(nullptr, 0, ThreadMain, &starts[i], 0, nullptr);
        // Going on with a thread short would leave the loop below waiting for g_ready for ever.
        if (!threads[i]) std::abort();
    }
    while (g_ready.load() < n) {  // every thread is running before the clock starts
    }
    const uint64_t t0 = NowNs();
    g_go.store(1, std::memory_order_release);
    // The call accepts at most 64 handles, which bounds n.
    WaitForMultipleObjects(n, threads.data(), TRUE, INFINITE);
    const uint64_t t1 = NowNs();
    for (HANDLE h : threads) CloseHandle(h);
    return t1 - t0;
}

uint64_t RunProcessNs(const std::vector<std::string> &) { return 0; }

std::string ProgramFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

bool SetEnv(const char *name, const std::string &value) {
    const std::string assignment = std::string(name) + "=" + value;
    return SetEnvironmentVariableA(name, value.c_str()) && _putenv(assignment.c_str()) == 0;
}

int QueryThroughLibrary(const std::string &path, uint32_t code, uint32_t size) {
    HMODULE h = LoadLibraryA(path.c_str());
    if (!h) return -1;
    typedef int(__cdecl * QueryFn)(uint32_t, const void *, uint32_t, void *, uint32_t, uint32_t *);
    const auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void *>(GetProcAddress(h, "VEXOIoControl")));
    uint8_t out[64] = {};
    uint32_t count = 0;
    // The size is checked against the local buffer before the call; a missing export or a size
    // above 64 gives -1, as a failed load does.
    const int result = query && size <= sizeof out ? query(code, nullptr, 0, out, size, &count) : -1;
    FreeLibrary(h);
    return result;
}

uint64_t LoadFreeNs(const std::string &path) {
    const uint64_t t0 = NowNs();
    HMODULE h = LoadLibraryA(path.c_str());
    if (!h) return 0;
    FreeLibrary(h);
    return NowNs() - t0;
}

#else

// The monotonic clock does not jump when the system time is set; only differences between two
// readings mean anything.
uint64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

unsigned CoreCount() { return std::thread::hardware_concurrency(); }

const char *VariantName() { return sizeof(void *) == 8 ? "linux-x64-release" : "linux-x86-release"; }

uint64_t RunThreads(unsigned n, void (*fn)(void *), void *const *args) {
    std::vector<ThreadStart> starts(n);
    std::vector<std::thread> threads;
    g_go.store(0);
    g_ready.store(0);
    for (unsigned i = 0; i < n; ++i) {
        starts[i] = {fn, args[i]};
        threads.emplace_back(WaitThenRun, &starts[i]);
    }
    while (g_ready.load() < n) {  // every thread is running before the clock starts
    }
    const uint64_t t0 = NowNs();
    g_go.store(1, std::memory_order_release);
    for (std::thread &t : threads) t.join();
    return NowNs() - t0;
}

// argv[0] must be a path, because posix_spawn does not search PATH. The time runs from before the
// spawn until the child has been reaped, so it includes process creation.
uint64_t RunProcessNs(const std::vector<std::string> &argv) {
    std::vector<char *> args;
    // These pointers borrow from argv, which outlives the call; the list must end with a null
    // pointer.
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const uint64_t t0 = NowNs();
    pid_t pid;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return 0;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return 0;
    const uint64_t t1 = NowNs();
    // A child ended by a signal counts as failed, just like one with a nonzero status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t1 - t0 : 0;
}

std::string ProgramFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n <= 0) return "./";
    // readlink does not terminate the string, so its length has to be passed on.
    std::string s(path, static_cast<size_t>(n));
    return s.substr(0, s.find_last_of('/') + 1);
}

bool SetEnv(const char *name, const std::string &value) { return setenv(name, value.c_str(), 1) == 0; }

uint64_t LoadFreeNs(const std::string &) { return 0; }
int QueryThroughLibrary(const std::string &, uint32_t, uint32_t) { return -1; }

#endif

}  // namespace bench
