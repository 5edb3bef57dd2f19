// The four ntdll calls behind SectionCalls, looked up at run time (ntdll has
// had them since NT 4; nothing new is imported).
#include <windows.h>

#include <cstdint>

#include "system_section.h"

namespace vexohwio {
namespace {

typedef LONG NtStatus;

struct UnicodeString {
    USHORT length;           // bytes, without the closing NUL
    USHORT maximum_length;
    const wchar_t *buffer;
};

struct ObjectAttributes {
    ULONG length;
    HANDLE root_directory;
    UnicodeString *object_name;
    ULONG attributes;
    void *security_descriptor;
    void *security_quality_of_service;
};

typedef NtStatus(NTAPI *NtOpenSectionFn)(HANDLE *, ACCESS_MASK, ObjectAttributes *);
typedef NtStatus(NTAPI *NtMapViewOfSectionFn)(HANDLE, HANDLE, void **, ULONG_PTR, SIZE_T, LARGE_INTEGER *, SIZE_T *,
                                              DWORD, ULONG, ULONG);
typedef NtStatus(NTAPI *NtUnmapViewOfSectionFn)(HANDLE, void *);
typedef NtStatus(NTAPI *NtCloseFn)(HANDLE);

constexpr ACCESS_MASK kSectionMapRead = 0x0004;   // SECTION_MAP_READ
constexpr ULONG kObjCaseInsensitive = 0x40;       // OBJ_CASE_INSENSITIVE
constexpr DWORD kViewUnmap = 2;                   // ViewUnmap: the view is not inherited
const HANDLE kThisProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

struct NtCalls {
    NtOpenSectionFn open;
    NtMapViewOfSectionFn map;
    NtUnmapViewOfSectionFn unmap;
    NtCloseFn close;
};
NtCalls g_nt;   // filled at attach; plain data, no constructor

template <typename Fn>
Fn Lookup(HMODULE ntdll, const char *name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(ntdll, name)));
}

const wchar_t kName[] = L"\\Device\\PhysicalMemory";

bool Open(void *, uintptr_t *section) {
    UnicodeString name = {static_cast<USHORT>(sizeof kName - sizeof(wchar_t)), static_cast<USHORT>(sizeof kName),
                          kName};
    ObjectAttributes attributes = {sizeof attributes, nullptr, &name, kObjCaseInsensitive, nullptr, nullptr};
    HANDLE h = nullptr;
    if (g_nt.open(&h, kSectionMapRead, &attributes) < 0 || !h) return false;
    *section = reinterpret_cast<uintptr_t>(h);
    return true;
}

const uint8_t *MapView(void *, uintptr_t section, uint32_t *offset, uint32_t size) {
    void *base = nullptr;
    LARGE_INTEGER at;
    at.QuadPart = *offset;
    SIZE_T view_size = size;
    if (g_nt.map(reinterpret_cast<HANDLE>(section), kThisProcess, &base, 0, 0, &at, &view_size, kViewUnmap, 0,
                 PAGE_READONLY) < 0)
        return nullptr;
    if (at.QuadPart < 0 || at.QuadPart > *offset) {
        g_nt.unmap(kThisProcess, base);
        return nullptr;
    }
    *offset = static_cast<uint32_t>(at.QuadPart);
    return static_cast<const uint8_t *>(base);
}

void UnmapView(void *, const uint8_t *view) { g_nt.unmap(kThisProcess, const_cast<uint8_t *>(view)); }

void Close(void *, uintptr_t section) { g_nt.close(reinterpret_cast<HANDLE>(section)); }

}  // namespace

bool SectionCallsOfThisSystem(SectionCalls *out) {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!ntdll) return false;
    g_nt.open = Lookup<NtOpenSectionFn>(ntdll, "NtOpenSection");
    g_nt.map = Lookup<NtMapViewOfSectionFn>(ntdll, "NtMapViewOfSection");
    g_nt.unmap = Lookup<NtUnmapViewOfSectionFn>(ntdll, "NtUnmapViewOfSection");
    g_nt.close = Lookup<NtCloseFn>(ntdll, "NtClose");
    if (!g_nt.open || !g_nt.map || !g_nt.unmap || !g_nt.close) return false;
    *out = SectionCalls{nullptr, Open, MapView, UnmapView, Close};
    return true;
}

}  // namespace vexohwio
