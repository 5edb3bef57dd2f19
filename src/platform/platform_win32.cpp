// The Win32 side of the platform seam.  Only functions that Windows XP SP3
// has are imported; GetSystemFirmwareTable (Vista and later) is looked up
// at run time.  Nothing here uses the C++ runtime library: every buffer
// comes from the process heap and goes back before the call returns.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/message_rule.h"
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

// The longest path Windows hands out, in characters with the final NUL.
constexpr DWORD kPathRoom = 32768;

wchar_t *NewPath() {
    return static_cast<wchar_t *>(HeapAlloc(GetProcessHeap(), 0, kPathRoom * sizeof(wchar_t)));
}
void DeletePath(wchar_t *path) {
    if (path) HeapFree(GetProcessHeap(), 0, path);
}

// Length of the folder part of a module's file name in path (which gets
// the whole name), with its trailing backslash; 0 when the name cannot be
// had whole.
DWORD ModuleFolder(HMODULE module, wchar_t *path) {
    const DWORD n = GetModuleFileNameW(module, path, kPathRoom);
    if (n == 0 || n >= kPathRoom) return 0;
    for (DWORD i = n; i > 0; --i) {
        if (path[i - 1] == L'\\' || path[i - 1] == L'/') return i;
    }
    return 0;
}

// The system folder in path with a trailing backslash; 0 when it cannot be
// had within MAX_PATH.
DWORD SystemFolder(wchar_t *path) {
    const UINT n = GetSystemDirectoryW(path, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return 0;
    if (path[n - 1] == L'\\') return n;
    path[n] = L'\\';
    return n + 1;
}

HMODULE ThisModule() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &self);
    return self;
}

// The companion's file name is plain ASCII; it is widened byte by byte.
// False when it does not fit behind the folder of folder_length.
bool AppendName(wchar_t *path, DWORD folder_length, const char *file_name) {
    const size_t n = std::strlen(file_name);
    if (n >= kPathRoom - folder_length) return false;
    for (size_t i = 0; i < n; ++i) path[folder_length + i] = static_cast<unsigned char>(file_name[i]);
    path[folder_length + n] = L'\0';
    return true;
}

// A candidate path that names a file (not a folder) is the one used.
bool IsFile(const wchar_t *path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The companion is looked for only where an ordinary user cannot plant a
// file: a copy the host has loaded already (we take a reference of our
// own), the host executable's folder, the folder of QUORVIX.dll and the
// system folder, each by full path.  Never the current directory or PATH.
// The first file found is the one used.
void *Win32LoadCompanion(const char *file_name, uint32_t *load_error) {
    *load_error = 0;
    wchar_t *path = NewPath();
    if (!path) return nullptr;
    void *module = nullptr;
    if (AppendName(path, 0, file_name)) {
        HMODULE loaded = nullptr;
        if (GetModuleHandleExW(0, path, &loaded) && loaded) module = loaded;
    }
    for (int place = 0; place < 3 && !module; ++place) {
        const DWORD folder = place == 0   ? ModuleFolder(nullptr, path)
                             : place == 1 ? ModuleFolder(ThisModule(), path)
                                          : SystemFolder(path);
        if (folder == 0 || !AppendName(path, folder, file_name) || !IsFile(path)) continue;
        module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!module) *load_error = GetLastError();
        break;
    }
    DeletePath(path);
    return module;
}

void *Win32Proc(void *module, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void Win32Free(void *module) { FreeLibrary(static_cast<HMODULE>(module)); }

// The box only where a person will see it (message_rule.h); elsewhere one
// debug string stands for it.
void Win32Message(const char *text, const char *caption) {
    if (MessageBoxWouldBeSeen(HostWindow())) {
        MessageBoxA(nullptr, text, caption, MB_OK);
        return;
    }
    // "caption: text"; our texts are short, a longer one is cut, never overrun.
    char line[256];
    size_t n = 0;
    auto append = [&](const char *part) {
        const size_t length = std::strlen(part);
        const size_t room = sizeof line - 1 - n;
        const size_t take = length < room ? length : room;
        std::memcpy(line + n, part, take);
        n += take;
    };
    append(caption);
    append(": ");
    append(text);
    line[n] = '\0';
    OutputDebugStringA(line);
}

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

void Win32Write(const char *text, uint32_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

const PlatformOps kWin32 = {Win32Version,       Win32LoadCompanion, Win32Proc,      Win32Free,
                            Win32Message,       Win32FirmwareTable, Win32HeapAlloc, Win32HeapFree,
                            Win32Write};

}  // namespace

const PlatformOps &DefaultPlatform() { return kWin32; }

}  // namespace quorvix
