// The section calls made of the four ntdll calls (nt_calls.h).
#include <cstdint>

#include "nt_calls.h"

namespace vexohwio {
namespace {

constexpr ACCESS_MASK kSectionMapRead = 0x0004;   // SECTION_MAP_READ: nothing more is asked for
constexpr ULONG kObjCaseInsensitive = 0x40;       // OBJ_CASE_INSENSITIVE
constexpr DWORD kViewUnmap = 2;                   // ViewUnmap: the view is not inherited
// The pseudo-handle -1 stands for the calling process and needs no closing.
const HANDLE kThisProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

const wchar_t kName[] = L"\\Device\\PhysicalMemory";

const NtCalls &Calls(void *context) { return *static_cast<const NtCalls *>(context); }

bool Open(void *context, uintptr_t *section) {
    // Lengths count bytes: the 22 characters of the name give 44, and 46 with the closing NUL, at
    // 2 bytes per wchar_t.
    NtUnicodeString name = {static_cast<USHORT>(sizeof kName - sizeof(wchar_t)), static_cast<USHORT>(sizeof kName),
                            kName};
    NtObjectAttributes attributes = {sizeof attributes, nullptr, &name, kObjCaseInsensitive, nullptr, nullptr};
    HANDLE h = nullptr;
    // A negative NTSTATUS is a failure; *section is written only when a handle came back.
    if (Calls(context).open(&h, kSectionMapRead, &attributes) < 0 || !h) return false;
    *section = reinterpret_cast<uintptr_t>(h);
    return true;
}

const uint8_t *MapView(void *context, uintptr_t section, uint32_t *offset, uint32_t size) {
    void *base = nullptr;
    LARGE_INTEGER at;
    at.QuadPart = *offset;
    // The call may change what it gets by address: view_size can come back rounded up and is not
    // used again, while at is checked below. The null base lets the system choose the address.
    SIZE_T view_size = size;
    if (Calls(context).map(reinterpret_cast<HANDLE>(section), kThisProcess, &base, 0, 0, &at, &view_size, kViewUnmap,
                           0, PAGE_READONLY) < 0)
        return nullptr;
    // Only a start from 0 up to the requested offset is accepted, which also fits the 32-bit
    // *offset. The view is unmapped here because the caller, given null, has no base to unmap.
    if (at.QuadPart < 0 || at.QuadPart > *offset) {
        Calls(context).unmap(kThisProcess, base);
        return nullptr;
    }
    *offset = static_cast<uint32_t>(at.QuadPart);
    return static_cast<const uint8_t *>(base);
}

void UnmapView(void *context, const uint8_t *view) {
    Calls(context).unmap(kThisProcess, const_cast<uint8_t *>(view));
}

void Close(void *context, uintptr_t section) { Calls(context).close(reinterpret_cast<HANDLE>(section)); }

}  // namespace

SectionCalls SectionCallsOver(const NtCalls *calls) {
    return SectionCalls{const_cast<NtCalls *>(calls), Open, MapView, UnmapView, Close};
}

}  // namespace vexohwio
