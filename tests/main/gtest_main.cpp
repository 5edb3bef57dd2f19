// main() of every GoogleTest program.
//
// On Windows, GoogleTest keeps its thread-locals with a watcher thread for
// each thread that uses them, which waits for that thread to end.  Wine 8
// now and then crashes (SIGSEGV in its own code) when process exit ends a
// thread that is still waiting, so a program whose tests all passed was
// reported as a crash.  Here the tests run on a thread of their own; once it
// has ended its watcher ends too, and main waits for every other thread of
// the process before it returns, so nothing is waiting at exit.
#include <gmock/gmock.h>

#include "support/process_memory_high.h"

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#endif

namespace {

int RunAllTests(int *argc, char **argv) {
    testing::InitGoogleMock(argc, argv);
    return RUN_ALL_TESTS();
}

#ifdef _WIN32
struct Run {
    int argc;
    char **argv;
    int result;
};

DWORD WINAPI Runner(LPVOID param) {
    Run *run = static_cast<Run *>(param);
    run->result = RunAllTests(&run->argc, run->argv);
    return 0;
}

// Milliseconds left until deadline (a GetTickCount value), 0 once past.
DWORD Remaining(DWORD deadline) {
    const DWORD left = deadline - GetTickCount();
    return left < 0x80000000u ? left : 0;
}

// True when some other thread of this process was still running; waits
// for each such thread until deadline.
bool WaitForOtherThreads(DWORD deadline) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    bool running = false;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) continue;
        const HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, entry.th32ThreadID);
        if (!thread) continue;
        if (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
            running = true;
            WaitForSingleObject(thread, Remaining(deadline));
        }
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return running;
}
#endif

}  // namespace

int main(int argc, char **argv) {
    quorvix::test::UseMemoryAbove4GiB();
#ifdef _WIN32
    Run run = {argc, argv, 1};
    const HANDLE runner = CreateThread(nullptr, 0, Runner, &run, 0, nullptr);
    if (!runner) return RunAllTests(&argc, argv);
    WaitForSingleObject(runner, INFINITE);
    CloseHandle(runner);
    // A thread that outlives the deadline is left to process exit.
    const DWORD deadline = GetTickCount() + 5000;
    while (WaitForOtherThreads(deadline) && Remaining(deadline) > 0) {
    }
    return run.result;
#else
    return RunAllTests(&argc, argv);
#endif
}
