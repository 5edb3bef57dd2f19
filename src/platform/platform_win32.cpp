// The Win32 side of the platform seam.  Only functions that Windows XP SP3
// has are imported; GetSystemFirmwareTable (Vista and later) is looked up
// at run time.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace quorvix {
namespace {

bool Win32Version(uint32_t record_size, VersionInfo *out) {
    OSVERSIONINFOEXA v;
    ZeroMemory(&v, sizeof v);
    v.dwOSVersionInfoSize = record_size;
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&v))) return false;
    out->major = v.dwMajorVersion;
    out->minor = v.dwMinorVersion;
    out->build = v.dwBuildNumber;
    out->platform_id = v.dwPlatformId;
    return true;
}

// The folder part of a module's file name, with its trailing backslash;
// empty when the name cannot be had whole.
std::wstring ModuleFolder(HMODULE module) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, &name[0], static_cast<DWORD>(name.size()));
        if (n == 0) return std::wstring();
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        if (name.size() >= 32768) return std::wstring();
        name.resize(name.size() * 2);
    }
    const size_t slash = name.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : name.substr(0, slash + 1);
}

std::wstring SystemFolder() {
    wchar_t buf[MAX_PATH + 1];
    const UINT n = GetSystemDirectoryW(buf, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return std::wstring();
    std::wstring dir(buf, n);
    if (dir.back() != L'\\') dir += L'\\';
    return dir;
}

HMODULE ThisModule() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &self);
    return self;
}

// The companion is looked for only where an ordinary user cannot plant a
// file: a copy the host has loaded already (we take a reference of our
// own), the host executable's folder, the folder of QUORVIX.dll and the
// system folder, each by full path.  Never the current directory or PATH.
// The first file found is the one used.
void *Win32LoadCompanion(const char *file_name) {
    const std::wstring wide(file_name, file_name + std::char_traits<char>::length(file_name));
    HMODULE loaded = nullptr;
    if (GetModuleHandleExW(0, wide.c_str(), &loaded) && loaded) return loaded;

    const std::wstring folders[] = {ModuleFolder(nullptr), ModuleFolder(ThisModule()), SystemFolder()};
    for (const std::wstring &folder : folders) {
        if (folder.empty()) continue;
        const std::wstring path = folder + wide;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    return nullptr;
}

void *Win32Proc(void *module, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void Win32Free(void *module) { FreeLibrary(static_cast<HMODULE>(module)); }

void Win32Message(const char *text, const char *caption) { MessageBoxA(nullptr, text, caption, MB_OK); }

typedef UINT(WINAPI *GetSystemFirmwareTableFn)(DWORD, DWORD, PVOID, DWORD);

uint32_t Win32FirmwareTable(uint32_t provider, uint32_t id, void *buffer, uint32_t size) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel) return 0;
    const auto fn = reinterpret_cast<GetSystemFirmwareTableFn>(
        reinterpret_cast<void *>(GetProcAddress(kernel, "GetSystemFirmwareTable")));
    if (!fn) return 0;
    return fn(provider, id, buffer, size);
}

void *Win32HeapAlloc(uint32_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void Win32HeapFree(void *block) { HeapFree(GetProcessHeap(), 0, block); }

// Windows 9x maps the first megabyte of physical memory one to one.
const uint8_t *Win32Physical(uint32_t address, uint32_t) {
    return reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(address));
}

void Win32Write(const char *text, uint32_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

const PlatformOps kWin32 = {Win32Version,       Win32LoadCompanion, Win32Proc,      Win32Free,
                            Win32Message,       Win32FirmwareTable, Win32HeapAlloc, Win32HeapFree,
                            Win32Physical,      Win32Write};

}  // namespace

const PlatformOps &DefaultPlatform() { return kWin32; }

}  // namespace quorvix
