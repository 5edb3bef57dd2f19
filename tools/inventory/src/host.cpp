/*
 * Wraps the Windows calls for paths, files, the environment, the version and the firmware table
 * behind UTF-8 strings and byte vectors. File paths go through WidePath and other text through
 * WideText before they reach a wide call, and Utf8 turns results back. Failures come back as
 * false, an empty string or an *error text, and nothing is kept between calls.
 */
#include "host.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "paths.h"
#include "sources/raw_smbios.h"

namespace inventory {
namespace {

using FirmwareTableFunction = UINT(WINAPI *)(DWORD, DWORD, PVOID, DWORD);

std::wstring WideText(const std::string &utf8) {
    if (utf8.empty()) return L"";
    // Given an explicit length, the call counts no terminator, so n is exactly the size of the
    // result. A failed conversion gives an empty string.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    return wide;
}

bool ReadWhole(const std::string &path, std::vector<uint8_t> *bytes) {
    FILE *f = _wfopen(WidePath(path).c_str(), L"rb");
    if (!f) return false;
    bytes->clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart. After
    // an error *bytes still holds the part that was read.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

std::wstring WidePath(const std::string &utf8) {
    const std::wstring given = WideText(utf8);
    std::wstring full(given.size() + MAX_PATH, L'\0');
    // GetFullPathNameW returns the length without the terminator when the path fits, and the size
    // needed with it when it does not. So n < full.size() means done; otherwise the buffer grows
    // to n for one more try. If that fails too, the path goes out as it was given.
    for (int attempt = 0; attempt < 2 && !given.empty(); ++attempt) {
        const DWORD n = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
        if (n == 0) break;
        if (n < full.size()) {
            full.resize(n);
            const std::u16string extended = LongPathForm(std::u16string(full.begin(), full.end()));
            return std::wstring(extended.begin(), extended.end());
        }
        full.assign(n, L'\0');
    }
    return given;
}

std::string Utf8(const std::wstring &wide) {
    if (wide.empty()) return "";
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], n, nullptr,
                            nullptr);
    return utf8;
}

FileAccess WindowsFiles() {
    FileAccess files;
    files.kind = [](const std::string &path) {
        const DWORD a = GetFileAttributesW(WidePath(path).c_str());
        // Must come before the directory test: INVALID_FILE_ATTRIBUTES has every bit set, so it
        // would pass for a folder.
        if (a == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
        return (a & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kFolder : PathKind::kFile;
    };
    files.read = ReadWhole;
    files.separator = '\\';
    return files;
}

bool SeesVersion62() {
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof info);
    // GetVersionExA tells the structure's version by this size and fails when it is not set.
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&info)) return false;
#pragma GCC diagnostic pop
    return info.dwMajorVersion == 6 && info.dwMinorVersion == 2;
}

bool GetEnvironment(const char *name, std::string *value) {
    const std::wstring wide_name = WideText(name);
    const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (n == 0) return false;
    std::wstring v(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(wide_name.c_str(), &v[0], n);
    // The first call counts the terminator, the second does not: "abc" gives n 4, then got 3. got
    // >= n means the value grew in between. An empty variable gives 1, then 0, and reads as not
    // set.
    if (got == 0 || got >= n) return false;
    v.resize(got);
    *value = Utf8(v);
    return true;
}

void SetPathEnvironment(const char *name, const std::string &path) {
    SetEnvironmentVariableW(WideText(name).c_str(), WidePath(path).c_str());
}

bool ReadFirmwareTable(std::vector<uint8_t> *answer, std::string *error) {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    FARPROC proc = kernel ? GetProcAddress(kernel, "GetSystemFirmwareTable") : nullptr;
    if (!proc) {
        *error = "this Windows has no firmware-table service (GetSystemFirmwareTable is missing"
                 " from kernel32.dll, as on 32-bit Windows XP)";
        return false;
    }
    FirmwareTableFunction query;
    static_assert(sizeof query == sizeof proc, "function pointers of one size");
    // Copies the pointer's bits, since FARPROC and query are different function types; the
    // assertion above keeps the copy whole.
    std::memcpy(&query, &proc, sizeof query);
    // The answer's buffer is the vector itself.
    const quorvix::RawAnswer raw = quorvix::FetchRawAnswer(
        query,
        [answer](uint32_t size) {
            answer->assign(size, 0);
            return answer->data();
        },
        [answer](void *) { answer->clear(); });
    if (raw.written != 0) {
        answer->resize(raw.written);
        return true;
    }
    answer->clear();
    *error = raw.grew ? "the firmware-table service's answer changed size between its two calls"
                      : "the firmware-table service gave no SMBIOS table (error " +
                            std::to_string(GetLastError()) + ")";
    return false;
}

bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error) {
    FILE *f = _wfopen(WidePath(path).c_str(), L"wb");
    if (!f) {
        *error = std::string("cannot create the file: ") + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fwrite may leave bytes in the stream's buffer, so a full disk can show only when fclose
    // flushes them. Both results count.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        *error = std::string("cannot write the file: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace inventory
