#include "host.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace inventory {
namespace {

constexpr DWORD kRsmb = 0x52534D42;  // 'RSMB'
using FirmwareTableFunction = UINT(WINAPI *)(DWORD, DWORD, PVOID, DWORD);

bool ReadWhole(const std::string &path, std::vector<uint8_t> *bytes) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes->clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

FileAccess WindowsFiles() {
    FileAccess files;
    files.kind = [](const std::string &path) {
        const DWORD a = GetFileAttributesA(path.c_str());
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
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&info)) return false;
#pragma GCC diagnostic pop
    return info.dwMajorVersion == 6 && info.dwMinorVersion == 2;
}

bool GetEnvironment(const char *name, std::string *value) {
    const DWORD n = GetEnvironmentVariableA(name, nullptr, 0);
    if (n == 0) return false;
    std::string v(n, '\0');
    const DWORD got = GetEnvironmentVariableA(name, &v[0], n);
    if (got == 0 || got >= n) return false;
    v.resize(got);
    *value = v;
    return true;
}

void SetEnvironment(const char *name, const std::string &value) { SetEnvironmentVariableA(name, value.c_str()); }

std::string NewTemporaryFile() {
    char folder[MAX_PATH + 1], path[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof folder, folder);
    if (n == 0 || n > MAX_PATH) return "";
    if (GetTempFileNameA(folder, "qvx", 0, path) == 0) return "";
    return path;
}

void RemoveFile(const std::string &path) { DeleteFileA(path.c_str()); }

std::string ReadFileFrom(const std::string &path, uint64_t offset) {
    std::vector<uint8_t> bytes;
    if (!ReadWhole(path, &bytes) || offset >= bytes.size()) return "";
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end());
}

uint64_t FileSize(const std::string &path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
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
    std::memcpy(&query, &proc, sizeof query);
    // The table can change size between the two calls; ask until it fits.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const UINT need = query(kRsmb, 0, nullptr, 0);
        if (need == 0) {
            *error = "the firmware-table service gave no SMBIOS table (error " +
                     std::to_string(GetLastError()) + ")";
            return false;
        }
        answer->assign(need, 0);
        const UINT got = query(kRsmb, 0, answer->data(), need);
        if (got != 0 && got <= need) {
            answer->resize(got);
            return true;
        }
    }
    *error = "the firmware-table service's answer kept changing size";
    return false;
}

bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *error = std::string("cannot create the file: ") + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        *error = std::string("cannot write the file: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace inventory
