// VEXOHWIO.DLL: the hardware-access companion of QUORVIX.dll.  Its map call
// hands out addresses of physical ranges; what it serves is set up once, at
// load:
//   system build (VEXOHWIO_REPLAY 0): a view made from the firmware-table
//     service ('RSMB'), looked up at run time; where the service is missing
//     (32-bit XP), the firmware's own memory through \Device\PhysicalMemory.
//     Every x64 Windows has the service, so the x64 build is made of it
//     alone: it has no section view, and serves nothing without the service.
//   replay build (VEXOHWIO_REPLAY 1): the capture named by VEXOHWIO_IMAGE,
//     with an optional call log appended to the file named by VEXOHWIO_LOG.
// Nothing here uses the C++ runtime library: every block comes from the
// process heap and is given back at a dynamic unload, so a host can load
// and unload the DLL forever.  At process exit nothing is freed (other
// threads may still read, and the memory goes with the process).
#include <windows.h>

#include <cstdint>
#include <type_traits>

#include "captures.h"
#include "mappings.h"
#include "replay.h"
#include "sources/raw_smbios.h"
#include "system_section.h"

#ifndef VEXOHWIO_REPLAY
#error "build with VEXOHWIO_REPLAY set to 0 (system) or 1 (replay)"
#endif
// A test build of the system companion that goes straight to the section
// (whose calls it links from elsewhere), as on a system without the service.
#ifndef VEXOHWIO_SECTION_ONLY
#define VEXOHWIO_SECTION_ONLY 0
#endif

namespace {

using vexohwio::Heap;

#if VEXOHWIO_REPLAY && defined(_WIN64)
// The x64 replay build, a stand-in for tests, hands out addresses above
// 4 GiB: each block is a mapping of its own, placed top down.  Under Wine
// heap blocks lie below 4 GiB, where a host that cut an address to 32 bits
// would still read the right bytes.
void *HeapAllocate(void *, uint32_t size) {
    return VirtualAlloc(nullptr, size ? size : 1, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE);
}
void HeapRelease(void *, void *block) { VirtualFree(block, 0, MEM_RELEASE); }
#else
void *HeapAllocate(void *, uint32_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void HeapRelease(void *, void *block) { HeapFree(GetProcessHeap(), 0, block); }
#endif
// Without the runtime's start-up no static constructor runs: what lives
// here is constant or zero when the DLL is mapped, and the compiler says so.
constexpr Heap kProcessHeap = {HeapAllocate, HeapRelease, nullptr};
static_assert(std::is_trivially_default_constructible_v<vexohwio::Companion>, "zero at load, no constructor");
vexohwio::Companion g_companion;
CRITICAL_SECTION g_lock;
bool g_ready = false;   // the attach succeeded; the exports work

#if VEXOHWIO_REPLAY

bool Build() {
    return vexohwio::LoadReplayImage(kProcessHeap, &g_companion.memory) != vexohwio::Loaded::kNoMemory;
}

#else  // the system companion

typedef UINT(WINAPI *GetSystemFirmwareTableFn)(DWORD, DWORD, PVOID, DWORD);

// The service's answer as a view; false only for want of memory.
bool BuildFromService(GetSystemFirmwareTableFn fn) {
    const quorvix::RawAnswer raw = quorvix::FetchRawAnswer(
        fn, [](uint32_t size) { return kProcessHeap.Allocate(size); },
        [](void *block) { kProcessHeap.Release(block); });
    if (!raw.buffer) return false;
    bool ok = true;
    vexohwio::CapturedTable table;
    // Nothing written (no table, or it grew between the calls): nothing to serve.
    if (raw.written != 0 && vexohwio::ReadServiceBlob(raw.buffer, raw.written, &table))
        ok = vexohwio::BuildTableView(kProcessHeap, table, &g_companion.memory);
    kProcessHeap.Release(raw.buffer);
    return ok;
}

bool Build() {
    GetSystemFirmwareTableFn fn = nullptr;
#if !VEXOHWIO_SECTION_ONLY
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll"))
        fn = reinterpret_cast<GetSystemFirmwareTableFn>(
            reinterpret_cast<void *>(GetProcAddress(kernel, "GetSystemFirmwareTable")));
#endif
    if (fn) return BuildFromService(fn);
#if !defined(_WIN64)
    // Before Vista (32-bit XP): the section, where this process may open it.
    vexohwio::SectionCalls calls;
    if (vexohwio::SectionCallsOfThisSystem(&calls)) vexohwio::OpenPhysicalSection(calls, &g_companion.section);
#endif
    return true;
}

#endif

void LogMap(uint32_t physical, uint32_t length, uintptr_t address) {
#if VEXOHWIO_REPLAY
    vexohwio::LogMap(physical, length, address);
#else
    (void)physical;
    (void)length;
    (void)address;
#endif
}

void LogUnmap(uintptr_t address, bool known) {
#if VEXOHWIO_REPLAY
    vexohwio::LogUnmap(address, known);
#else
    (void)address;
    (void)known;
#endif
}

// Everything the attach built, given back.
void ReleaseAll() {
    vexohwio::ReleaseCompanion(&g_companion);
#if VEXOHWIO_REPLAY
    vexohwio::ReleaseReplayLog(kProcessHeap);
#endif
    DeleteCriticalSection(&g_lock);
}

}  // namespace

// The two exports.  The physical address and length are 32 bits at either
// width; the address handed out is pointer-sized (at x86 these are the
// 32-bit signatures the companion has always had).
extern "C" uintptr_t __cdecl VXHW_NT_MapMemory(uint32_t physical, uint32_t length) {
    if (!g_ready) return 0;
    EnterCriticalSection(&g_lock);
    const uintptr_t address = vexohwio::MapRange(&g_companion, physical, length);
    LeaveCriticalSection(&g_lock);
    LogMap(physical, length, address);
    return address;
}

extern "C" uint32_t __cdecl VXHW_NT_UnMapMemory(uintptr_t address) {
    if (!g_ready) return 0;
    EnterCriticalSection(&g_lock);
    const bool known = vexohwio::UnmapRange(&g_companion, address);
    LeaveCriticalSection(&g_lock);
    LogUnmap(address, known);
    return known ? 1 : 0;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (!InitializeCriticalSectionAndSpinCount(&g_lock, 0)) return FALSE;
        vexohwio::InitCompanion(kProcessHeap, &g_companion);
        if (!Build()) {
            // For want of memory: the load fails, with nothing kept.
#if VEXOHWIO_REPLAY
            vexohwio::LogUnload();
#endif
            ReleaseAll();
            return FALSE;
        }
        g_ready = true;
    } else if (reason == DLL_PROCESS_DETACH && g_ready) {
#if VEXOHWIO_REPLAY
        vexohwio::LogUnload();
#endif
        g_ready = false;
        if (!reserved) ReleaseAll();   // a dynamic unload; at process exit free nothing
    }
    return TRUE;
}
