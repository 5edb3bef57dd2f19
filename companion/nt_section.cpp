// The four ntdll calls behind SectionCalls, looked up at run time (ntdll has
// had them since NT 4; nothing new is imported).  Their use is in
// nt_section_calls.cpp.
#include <windows.h>

#include "nt_calls.h"
#include "system_section.h"

namespace vexohwio {
namespace {

NtCalls g_nt;   // filled at attach; plain data, no constructor

template <typename Fn>
Fn Lookup(HMODULE ntdll, const char *name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(ntdll, name)));
}

}  // namespace

bool SectionCallsOfThisSystem(SectionCalls *out) {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!ntdll) return false;
    g_nt.open = Lookup<NtOpenSectionFn>(ntdll, "NtOpenSection");
    g_nt.map = Lookup<NtMapViewOfSectionFn>(ntdll, "NtMapViewOfSection");
    g_nt.unmap = Lookup<NtUnmapViewOfSectionFn>(ntdll, "NtUnmapViewOfSection");
    g_nt.close = Lookup<NtCloseFn>(ntdll, "NtClose");
    if (!g_nt.open || !g_nt.map || !g_nt.unmap || !g_nt.close) return false;
    *out = SectionCallsOver(&g_nt);
    return true;
}

}  // namespace vexohwio
