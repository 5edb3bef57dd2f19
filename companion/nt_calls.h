// The four ntdll calls of the physical-memory section, as they are called:
// their types, and the section calls (physical_section.h) made of them.
// Where they come from is apart (nt_section.cpp looks them up in ntdll at
// run time), so that a test can put stand-ins behind the same code.
#pragma once

#include <windows.h>

#include "physical_section.h"

namespace vexohwio {

typedef LONG NtStatus;

struct NtUnicodeString {
    USHORT length;           // bytes, without the closing NUL
    USHORT maximum_length;
    const wchar_t *buffer;
};

struct NtObjectAttributes {
    ULONG length;
    HANDLE root_directory;
    NtUnicodeString *object_name;
    ULONG attributes;
    void *security_descriptor;
    void *security_quality_of_service;
};

typedef NtStatus(NTAPI *NtOpenSectionFn)(HANDLE *, ACCESS_MASK, NtObjectAttributes *);
typedef NtStatus(NTAPI *NtMapViewOfSectionFn)(HANDLE, HANDLE, void **, ULONG_PTR, SIZE_T, LARGE_INTEGER *, SIZE_T *,
                                              DWORD, ULONG, ULONG);
typedef NtStatus(NTAPI *NtUnmapViewOfSectionFn)(HANDLE, void *);
typedef NtStatus(NTAPI *NtCloseFn)(HANDLE);

struct NtCalls {
    NtOpenSectionFn open;
    NtMapViewOfSectionFn map;
    NtUnmapViewOfSectionFn unmap;
    NtCloseFn close;
};

// The section calls over calls (which must outlive them):
// \Device\PhysicalMemory opened with SECTION_MAP_READ alone, read-only
// views of this process, unmapped and closed through the same calls.
SectionCalls SectionCallsOver(const NtCalls *calls);

}  // namespace vexohwio
