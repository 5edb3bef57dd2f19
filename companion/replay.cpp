#include "replay.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "capture_format.h"
#include "captures.h"

namespace vexohwio {
namespace {

// An image of 1 GiB or more cannot be held in a 32-bit process beside its
// host: it is refused as for want of memory.
constexpr uint64_t kLargestImage = 0x40000000;

Heap g_heap;              // the heap the log path came from
wchar_t *g_log = nullptr; // VEXOHWIO_LOG, a block of g_heap; null: no log

// The variable's value in a block of heap, or null when it is unset or
// empty (*no_memory says whether a block was missing).
wchar_t *Environment(const Heap &heap, const wchar_t *name, bool *no_memory) {
    DWORD need = GetEnvironmentVariableW(name, nullptr, 0);
    for (int attempt = 0; need > 1 && attempt < 4; ++attempt) {
        auto *value = static_cast<wchar_t *>(heap.Allocate(need * static_cast<uint32_t>(sizeof(wchar_t))));
        if (!value) {
            *no_memory = true;
            return nullptr;
        }
        const DWORD n = GetEnvironmentVariableW(name, value, need);
        if (n > 0 && n < need) return value;
        heap.Release(value);
        need = n;   // 0: gone meanwhile; else it grew: try again with its size
    }
    return nullptr;
}

// One line, written with one call, so that lines of several threads do not mix.
void Append(const char *text, uint32_t size) {
    if (!g_log) return;
    HANDLE f = CreateFileW(g_log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD done = 0;
    WriteFile(f, text, size, &done, nullptr);
    CloseHandle(f);
}

void AppendText(const char *text) { Append(text, static_cast<uint32_t>(std::strlen(text))); }

// "0x" and digits hex digits of v at out, which has room for 2 + digits bytes.
char *PutHex(char *out, uint64_t v, int digits = 8) {
    static const char kDigits[] = "0123456789ABCDEF";
    out[0] = '0';
    out[1] = 'x';
    for (int i = digits + 1; i >= 2; --i, v >>= 4) out[i] = kDigits[v & 0xF];
    return out + 2 + digits;
}

// An address handed out, with a pointer's width of digits.
char *PutAddress(char *out, uintptr_t address) { return PutHex(out, address, 2 * sizeof(uintptr_t)); }

char *PutText(char *out, const char *text) {
    const size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

// prefix and the path in UTF-8.
void LogPath(const char *prefix, const wchar_t *path) {
    if (!g_log) return;
    const int wide = static_cast<int>(std::wcslen(path));
    const int n = wide ? WideCharToMultiByte(CP_UTF8, 0, path, wide, nullptr, 0, nullptr, nullptr) : 0;
    if (n < 0 || (wide && n == 0)) return;
    const auto prefix_size = static_cast<uint32_t>(std::strlen(prefix));
    const uint32_t size = prefix_size + static_cast<uint32_t>(n) + 1;
    auto *line = static_cast<char *>(g_heap.Allocate(size));
    if (!line) return;
    std::memcpy(line, prefix, prefix_size);
    if (n) WideCharToMultiByte(CP_UTF8, 0, path, wide, line + prefix_size, n, nullptr, nullptr);
    line[size - 1] = '\n';
    Append(line, size);
    g_heap.Release(line);
}

void LogShort(uint32_t held, uint32_t announced) {
    char line[48];
    char *p = PutText(line, "load short ");
    p = PutHex(p, held);
    p = PutText(p, " of ");
    p = PutHex(p, announced);
    *p++ = '\n';
    Append(line, static_cast<uint32_t>(p - line));
}

enum class Read { kOk, kMissing, kDirectory, kUnreadable, kNoMemory };

struct FileBytes {
    uint8_t *bytes;   // a block of the heap (null when nothing was read)
    uint32_t size;
};

Read ReadWholeFile(const Heap &heap, const wchar_t *path, FileBytes *out) {
    *out = FileBytes{nullptr, 0};
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Read::kMissing : Read::kUnreadable;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Read::kDirectory;
    HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return Read::kUnreadable;
    LARGE_INTEGER size;
    Read result = Read::kOk;
    if (!GetFileSizeEx(f, &size) || size.QuadPart < 0) {
        result = Read::kUnreadable;
    } else if (static_cast<uint64_t>(size.QuadPart) >= kLargestImage) {
        result = Read::kNoMemory;
    } else {
        const auto want = static_cast<uint32_t>(size.QuadPart);
        out->bytes = static_cast<uint8_t *>(heap.Allocate(want ? want : 1));
        if (!out->bytes) result = Read::kNoMemory;
        while (out->bytes && out->size < want) {
            DWORD got = 0;
            if (!ReadFile(f, out->bytes + out->size, want - out->size, &got, nullptr)) {
                result = Read::kUnreadable;
                break;
            }
            if (got == 0) break;   // the file is shorter than it said: what it held
            out->size += got;
        }
    }
    CloseHandle(f);
    if (result != Read::kOk) {
        heap.Release(out->bytes);
        *out = FileBytes{nullptr, 0};
    }
    return result;
}

// folder\name in a block of heap, or null.
wchar_t *Join(const Heap &heap, const wchar_t *folder, const wchar_t *name) {
    const size_t a = std::wcslen(folder), b = std::wcslen(name);
    auto *path = static_cast<wchar_t *>(heap.Allocate(static_cast<uint32_t>((a + b + 2) * sizeof(wchar_t))));
    if (!path) return nullptr;
    std::memcpy(path, folder, a * sizeof(wchar_t));
    size_t at = a;
    if (at == 0 || (folder[at - 1] != L'\\' && folder[at - 1] != L'/')) path[at++] = L'\\';
    std::memcpy(path + at, name, (b + 1) * sizeof(wchar_t));
    return path;
}

// The word of "load <word> <path>" for a capture that cannot be served.
const char *RefusalLine(Unusable why) {
    switch (why) {
    case Unusable::kEmpty: return "load empty ";
    case Unusable::kNoStructure: return "load nostructure ";
    case Unusable::kTableOutside: return "load outside ";
    case Unusable::kBadChecksum: return "load checksum ";
    default: return "load unknown ";
    }
}

// The one view of a captured table; logs a short table before "load ok".
// A capture that cannot be used is logged by what is wrong with it, and
// nothing is served.
Loaded ServeTable(const Heap &heap, const CaptureReading &reading, const wchar_t *image, ServedMemory *out) {
    if (reading.unusable != Unusable::kNone) {
        LogPath(RefusalLine(reading.unusable), image);
        return Loaded::kNothing;
    }
    if (!BuildTableView(heap, reading.table, out)) {
        LogPath("load nomemory ", image);
        return Loaded::kNoMemory;
    }
    if (CutShort(reading)) LogShort(reading.table.held, reading.table.announced);
    LogPath("load ok ", image);
    return Loaded::kServed;
}

// A flat image is served as memory whatever it holds; what QUORVIX.dll
// will not find in it is logged before "load ok".
void LogFlatImage(const CaptureReading &reading) {
    if (reading.unusable == Unusable::kNoEntryPoint) {
        AppendText("load image noanchor\n");
    } else if (reading.unusable == Unusable::kTableBeyond) {
        char line[64];
        char *p = PutText(line, "load image beyond ");
        p = PutHex(p, static_cast<uint32_t>(reading.table_at));
        *p++ = ' ';
        p = PutHex(p, reading.table.announced);
        *p++ = '\n';
        Append(line, static_cast<uint32_t>(p - line));
    } else if (reading.unusable == Unusable::kNoStructure) {
        AppendText("load image nostructure\n");
    }
}

// The outcome of a read that did not give bytes.
Loaded NotRead(Read r, const wchar_t *image) {
    switch (r) {
    case Read::kMissing: LogPath("load missing ", image); return Loaded::kNothing;
    case Read::kDirectory: LogPath("load directory ", image); return Loaded::kNothing;
    case Read::kNoMemory: LogPath("load nomemory ", image); return Loaded::kNoMemory;
    default: LogPath("load unreadable ", image); return Loaded::kNothing;
    }
}

// A Linux sysfs folder: the entry point in smbios_entry_point, the table in
// DMI.  Any other folder is "load directory".
Loaded LoadFolder(const Heap &heap, const wchar_t *image, ServedMemory *out) {
    wchar_t *ep_path = Join(heap, image, L"smbios_entry_point");
    wchar_t *dmi_path = Join(heap, image, L"DMI");
    FileBytes ep{nullptr, 0}, dmi{nullptr, 0};
    Loaded result = Loaded::kNothing;
    if (!ep_path || !dmi_path) {
        LogPath("load nomemory ", image);
        result = Loaded::kNoMemory;
    } else {
        Read r = ReadWholeFile(heap, ep_path, &ep);
        if (r == Read::kOk) r = ReadWholeFile(heap, dmi_path, &dmi);
        if (r == Read::kMissing || r == Read::kDirectory) {
            LogPath("load directory ", image);
        } else if (r != Read::kOk) {
            result = NotRead(r, image);
        } else {
            result = ServeTable(heap, ReadSysfsCapture(ep.bytes, ep.size, dmi.bytes, dmi.size), image, out);
        }
    }
    heap.Release(ep.bytes);
    heap.Release(dmi.bytes);
    heap.Release(ep_path);
    heap.Release(dmi_path);
    return result;
}

Loaded LoadFrom(const Heap &heap, const wchar_t *image, ServedMemory *out) {
    FileBytes file;
    const Read r = ReadWholeFile(heap, image, &file);
    if (r == Read::kDirectory) return LoadFolder(heap, image, out);
    if (r != Read::kOk) return NotRead(r, image);
    const CaptureReading reading = ReadCaptureFile(file.bytes, file.size);
    if (reading.kind == Capture::kFlatImage) {
        LogFlatImage(reading);
        ServeFlatImage(file.bytes, file.size, out);   // the memory keeps the block
        LogPath("load ok ", image);
        return Loaded::kServed;
    }
    const Loaded result = ServeTable(heap, reading, image, out);
    heap.Release(file.bytes);
    return result;
}

}  // namespace

Loaded LoadReplayImage(const Heap &heap, ServedMemory *out) {
    *out = ServedMemory{};
    g_heap = heap;
    bool no_memory = false;
    g_log = Environment(heap, L"VEXOHWIO_LOG", &no_memory);   // without a block: no log
    no_memory = false;
    wchar_t *image = Environment(heap, L"VEXOHWIO_IMAGE", &no_memory);
    if (!image) {
        if (no_memory) return Loaded::kNoMemory;
        LogPath("load missing ", L"");
        return Loaded::kNothing;
    }
    const Loaded result = LoadFrom(heap, image, out);
    heap.Release(image);
    return result;
}

void LogMap(uint32_t physical, uint32_t length, uintptr_t address) {
    if (!g_log) return;
    char line[64];
    char *p = PutText(line, "map ");
    p = PutHex(p, physical);
    *p++ = ' ';
    p = PutHex(p, length);
    p = PutText(p, " -> ");
    p = PutAddress(p, address);
    *p++ = '\n';
    Append(line, static_cast<uint32_t>(p - line));
}

void LogUnmap(uintptr_t address, bool known) {
    if (!g_log) return;
    char line[48];
    char *p = PutText(line, "unmap ");
    p = PutAddress(p, address);
    if (!known) p = PutText(p, " ignored");
    *p++ = '\n';
    Append(line, static_cast<uint32_t>(p - line));
}

void LogUnload() { AppendText("unload\n"); }

void ReleaseReplayLog(const Heap &heap) {
    heap.Release(g_log);
    g_log = nullptr;
}

}  // namespace vexohwio
