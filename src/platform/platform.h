// The platform seam: every call the library makes into Windows goes through
// this table of functions.  The DLL uses the Win32 table; tests, fuzzers and
// benchmarks install a fake with SetPlatform.  No Windows header here.
#pragma once

#include <cstdint>

namespace quorvix {

struct VersionInfo {
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    uint32_t platform_id;   // 2 is VER_PLATFORM_WIN32_NT
};

constexpr uint32_t kPlatformNt = 2;
constexpr uint32_t kVersionRecordEx = 156;  // OSVERSIONINFOEXA
constexpr uint32_t kVersionRecord = 148;    // OSVERSIONINFOA
constexpr uint32_t kBadExeFormat = 193;     // ERROR_BAD_EXE_FORMAT: a module of the other width

// The companion's two exports, cdecl.  The map call takes a 32-bit physical
// address and length and answers a pointer-sized address (0: failure); the
// unmap call takes that address.  In the x86 builds these are the 32-bit
// signatures the companion has always had (uintptr_t is 32 bits there).
#if defined(_WIN32)
#define QUORVIX_CDECL __cdecl
#else
#define QUORVIX_CDECL
#endif
typedef uintptr_t(QUORVIX_CDECL *MapMemoryFn)(uint32_t physical, uint32_t length);
typedef uint32_t(QUORVIX_CDECL *UnMapMemoryFn)(uintptr_t address);

struct PlatformOps {
    // GetVersionExA with a record of record_size bytes (156 or 148).
    bool (*get_version)(uint32_t record_size, VersionInfo *out);
    // Loads the companion library by file name from the trusted places only
    // (a copy the host already loaded, the host executable's folder, the
    // folder of QUORVIX.dll, the system folder); null when none holds it or
    // the file found does not load, and then *load_error is the loader's
    // error for that file (kBadExeFormat: a DLL of the other width), or 0
    // when no place held a file.
    void *(*load_companion)(const char *file_name, uint32_t *load_error);
    void *(*get_proc)(void *module, const char *name);
    void (*free_library)(void *module);
    // MessageBoxA(NULL, text, caption, MB_OK) where a person will see it
    // (message_rule.h: a visible window station, the thread on its input
    // desktop or on "Default"); elsewhere (a service, a desktop of the
    // host's own, whenever that cannot be told) nobody could press OK, and
    // one OutputDebugStringA("caption: text") stands for the box.
    void (*message_box)(const char *text, const char *caption);
    // GetSystemFirmwareTable, looked up at run time; 0 where it is missing.
    uint32_t (*get_firmware_table)(uint32_t provider, uint32_t id, void *buffer, uint32_t size);
    // The plain heap (HeapAlloc on the process heap); null on failure.
    // Everything the library allocates comes from here.
    void *(*heap_alloc)(uint32_t size);
    void (*heap_free)(void *block);
    // Formatted output of the table dump.
    void (*write_stdout)(const char *text, uint32_t length);
};

// The platform in use.  Never null.
const PlatformOps &Platform();
// Installs a platform (tests); null restores the default one.
void SetPlatform(const PlatformOps *ops);
// The platform the build links by default: Win32 in the Windows builds;
// in native builds one whose every call fails but the heap's (malloc).
const PlatformOps &DefaultPlatform();

}  // namespace quorvix
