// VEXOHWIO.DLL: the hardware-access companion of QUORVIX.dll.  Its map call
// hands out addresses of physical ranges; what it serves is built once, at
// load:
//   system build (VEXOHWIO_REPLAY 0): a view made from the firmware-table
//     service ('RSMB'), looked up at run time; nothing else is read.
//   replay build (VEXOHWIO_REPLAY 1): the image file named by VEXOHWIO_IMAGE,
//     with an optional call log appended to the file named by VEXOHWIO_LOG.
#include <windows.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "served_memory.h"

#ifndef VEXOHWIO_REPLAY
#error "build with VEXOHWIO_REPLAY set to 0 (system) or 1 (replay)"
#endif

namespace {

vexohwio::ServedMemory *g_memory = nullptr;   // built at attach, kept until detach
vexohwio::MappingSet *g_mappings = nullptr;
CRITICAL_SECTION g_lock;

#if VEXOHWIO_REPLAY

std::wstring Environment(const wchar_t *name) {
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD n = GetEnvironmentVariableW(name, &value[0], static_cast<DWORD>(value.size()));
        if (n == 0) return std::wstring();
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.resize(n);
    }
}

std::string Hex(uint32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x00000000";
    for (int i = 9; i >= 2; --i, v >>= 4) s[static_cast<size_t>(i)] = digits[v & 0xF];
    return s;
}

std::wstring g_log_path;

void Log(const std::string &line) noexcept {
    if (g_log_path.empty()) return;
    HANDLE f = CreateFileW(g_log_path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD done = 0;
    WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &done, nullptr);
    WriteFile(f, "\n", 1, &done, nullptr);
    CloseHandle(f);
}

// One line per call; a line that cannot be made is left out.
void LogMap(uint32_t physical, uint32_t length, uint32_t address) noexcept {
    if (g_log_path.empty()) return;
    try {
        Log("map " + Hex(physical) + " " + Hex(length) + " -> " + Hex(address));
    } catch (const std::bad_alloc &) {
    }
}

void LogUnmap(uint32_t address, bool known) noexcept {
    if (g_log_path.empty()) return;
    try {
        Log("unmap " + Hex(address) + (known ? "" : " ignored"));
    } catch (const std::bad_alloc &) {
    }
}


// The log names the image by its UTF-8 path.
std::string Utf8(const std::wstring &w) {
    if (w.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

bool ReadWholeFile(const std::wstring &path, std::vector<uint8_t> *out) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(f, &size) && size.QuadPart >= 0 && size.QuadPart < 0x40000000;
    if (ok) {
        out->resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        ok = out->empty() ||
             (ReadFile(f, out->data(), static_cast<DWORD>(out->size()), &got, nullptr) && got == out->size());
    }
    CloseHandle(f);
    return ok;
}

void Build() {
    g_log_path = Environment(L"VEXOHWIO_LOG");
    const std::wstring image = Environment(L"VEXOHWIO_IMAGE");
    std::vector<uint8_t> file;
    if (image.empty() || !ReadWholeFile(image, &file)) {
        Log("load unreadable " + Utf8(image));
        return;
    }
    *g_memory = vexohwio::ServeImage(std::move(file));
    Log("load ok " + Utf8(image));
}

#else  // the system companion

void Log(const char *) noexcept {}
void LogMap(uint32_t, uint32_t, uint32_t) noexcept {}
void LogUnmap(uint32_t, bool) noexcept {}

typedef UINT(WINAPI *GetSystemFirmwareTableFn)(DWORD, DWORD, PVOID, DWORD);
constexpr DWORD kProviderRsmb = 0x52534D42;

void Build() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return;
    const auto fn = reinterpret_cast<GetSystemFirmwareTableFn>(
        reinterpret_cast<void *>(GetProcAddress(kernel, "GetSystemFirmwareTable")));
    if (!fn) return;   // before Vista: nothing to serve
    const UINT size = fn(kProviderRsmb, 0, nullptr, 0);
    if (size < vexohwio::kRawHeaderSize) return;
    std::vector<uint8_t> answer(size);
    const UINT written = fn(kProviderRsmb, 0, answer.data(), size);
    if (written > size) return;   // the table grew between the calls: nothing was written
    *g_memory = vexohwio::SynthesizeFromFirmwareTable(answer.data(), written);
}

#endif

}  // namespace

extern "C" uint32_t __cdecl VXHW_NT_MapMemory(uint32_t physical, uint32_t length) {
    if (!g_mappings) return 0;
    EnterCriticalSection(&g_lock);
    uint32_t address = 0;
    try {
        address = g_mappings->Map(*g_memory, physical, length);
    } catch (const std::bad_alloc &) {
        address = 0;
    }
    LeaveCriticalSection(&g_lock);
    LogMap(physical, length, address);
    return address;
}

extern "C" uint32_t __cdecl VXHW_NT_UnMapMemory(uint32_t address) {
    if (!g_mappings) return 0;
    EnterCriticalSection(&g_lock);
    const bool known = g_mappings->Unmap(address);
    LeaveCriticalSection(&g_lock);
    LogUnmap(address, known);
    return known ? 1 : 0;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        try {
            g_memory = new vexohwio::ServedMemory();
            g_mappings = new vexohwio::MappingSet();
            InitializeCriticalSection(&g_lock);
            Build();
        } catch (const std::bad_alloc &) {
            return FALSE;
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        try {
            Log("unload");
        } catch (const std::bad_alloc &) {
        }
        if (g_mappings) DeleteCriticalSection(&g_lock);
        delete g_mappings;
        delete g_memory;
        g_mappings = nullptr;
        g_memory = nullptr;
    }
    return TRUE;
}
