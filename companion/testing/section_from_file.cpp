// The four section calls of a test build of the system companion, over a
// flat memory image instead of \Device\PhysicalMemory (which neither Wine
// nor any system after XP has): VEXOHWIO_SECTION_IMAGE names the image, and
// each call is appended to the file VEXOHWIO_SECTION_LOG names:
//   open | view 0x<offset> 0x<size> | unview | close
// Only the end-to-end tests load this build; it never ships.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "system_section.h"

namespace vexohwio {
namespace {

uint8_t *g_image = nullptr;   // the whole image, from the process heap
uint32_t g_size = 0;
char g_log[MAX_PATH];

void Log(const char *line) {
    if (!g_log[0]) return;
    HANDLE f = CreateFileA(g_log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD done = 0;
    WriteFile(f, line, static_cast<DWORD>(lstrlenA(line)), &done, nullptr);
    WriteFile(f, "\n", 1, &done, nullptr);
    CloseHandle(f);
}

bool Open(void *, uintptr_t *section) {
    char path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("VEXOHWIO_SECTION_IMAGE", path, sizeof path);
    if (n == 0 || n >= sizeof path) return false;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    const DWORD size = GetFileSize(f, nullptr);
    g_image = static_cast<uint8_t *>(HeapAlloc(GetProcessHeap(), 0, size ? size : 1));
    DWORD got = 0;
    const bool ok = g_image && ReadFile(f, g_image, size, &got, nullptr) && got == size;
    CloseHandle(f);
    if (!ok) {
        if (g_image) HeapFree(GetProcessHeap(), 0, g_image);
        g_image = nullptr;
        return false;
    }
    g_size = size;
    *section = 1;
    Log("open");
    return true;
}

const uint8_t *MapView(void *, uintptr_t, uint32_t *offset, uint32_t size) {
    char line[64];
    wsprintfA(line, "view 0x%08X 0x%08X", *offset, size);
    Log(line);
    if (*offset % 0x10000 || static_cast<uint64_t>(*offset) + size > g_size) return nullptr;
    return g_image + *offset;
}

void UnmapView(void *, const uint8_t *) { Log("unview"); }

void Close(void *, uintptr_t) {
    Log("close");
    HeapFree(GetProcessHeap(), 0, g_image);
    g_image = nullptr;
}

}  // namespace

bool SectionCallsOfThisSystem(SectionCalls *out) {
    const DWORD n = GetEnvironmentVariableA("VEXOHWIO_SECTION_LOG", g_log, sizeof g_log);
    if (n >= sizeof g_log) g_log[0] = 0;
    *out = SectionCalls{nullptr, Open, MapView, UnmapView, Close};
    return true;
}

}  // namespace vexohwio
