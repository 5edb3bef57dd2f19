#include "loader.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "host.h"
#include "own_memory.h"
#include "quorvix.h"

namespace inventory {
namespace {

using QueryFunction = int(VEXO_CDECL *)(uint32_t, const void *, uint32_t, void *, uint32_t,
                                        uint32_t *);

// The description in the replay companion's version resource says so
// (cmake/package.cmake gives each companion its description).
const wchar_t kReplayMark[] = L"replay build";

std::string ExeFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0) return ".";
        // A result equal to the buffer size means the path was cut off, so the buffer doubles,
        // from 260 to 520 characters and so on, until the path fits.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::string folder = Utf8(path);
    // Searching the UTF-8 text by byte works because neither separator can occur inside a
    // multi-byte character.
    const size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? "." : folder.substr(0, slash);
}

// A directory of that name does not count as a file.
bool FileExists(const std::string &path) {
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether the DLL at path has the replay companion's version resource.
bool IsReplayCompanion(const std::string &path) {
    const std::wstring wide = WidePath(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
    // No version resource means not the replay companion; it is not reported as an error.
    if (size == 0) return false;
    std::vector<uint8_t> info(size);
    if (!GetFileVersionInfoW(wide.c_str(), 0, size, info.data())) return false;
    void *text = nullptr;
    UINT chars = 0;
    // Only the strings under this one language key are looked at. The text returned points into
    // info, so it is copied while info is alive.
    if (!VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileDescription", &text, &chars) ||
        !text || chars == 0)
        return false;
    const std::wstring description(static_cast<const wchar_t *>(text), chars);
    return description.find(kReplayMark) != std::wstring::npos;
}

std::string SystemMessage(DWORD code) {
    char *text = nullptr;
    // With ALLOCATE_BUFFER the function stores the address of its own buffer in text, hence the
    // cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, as no
    // arguments are passed.
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string message = n && text ? std::string(text, n) : "no system text for this error";
    if (text) LocalFree(text);
    // System messages usually end in a full stop and a line break; stripping them lets the error
    // number and the caller's sentence follow on the same line.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message + " (error " + std::to_string(code) + ")";
}

// The likeliest reason for a failed load, from what lies beside the tool.
std::string LikelyCause(DWORD code, const std::string &folder, const std::string &dll) {
    const std::string companion = folder + "\\VEXOHWIO.DLL";
    if (!FileExists(dll)) return "QUORVIX.dll is not in the tool's folder " + folder;
    if (code == ERROR_BAD_EXE_FORMAT)
        return "QUORVIX.dll is not a " + std::to_string(8 * sizeof(void *)) + "-bit Windows DLL";
    if (code == ERROR_DLL_INIT_FAILED || code == ERROR_MOD_NOT_FOUND) {
        if (!FileExists(companion))
            return "VEXOHWIO.DLL is missing: QUORVIX.dll needs it beside the tool (" +
                   companion + ") to read the BIOS area";
        return "VEXOHWIO.DLL beside the tool is incomplete: it must export VXHW_NT_MapMemory"
               " and VXHW_NT_UnMapMemory";
    }
    return "QUORVIX.dll or VEXOHWIO.DLL beside it is damaged or incomplete";
}

}  // namespace

std::string LoadReplayCompanion() {
    const std::string folder = ExeFolder();
    const std::string beside = folder + "\\VEXOHWIO.DLL";
    // Nothing needs loading in this case, as the companion already lies in the tool's folder,
    // where LoadQuorvix's search looks.
    if (IsReplayCompanion(beside)) return "";
    // The unpacked package: bin\ holds the tool and the system companion,
    // replay\ the replay one.
    const std::string packaged = folder + "\\..\\replay\\VEXOHWIO.DLL";
    if (!IsReplayCompanion(packaged))
        return "needs the replay companion (VEXOHWIO.DLL of the replay build), and neither " + beside +
               " nor " + packaged + " is one";
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // The handle is not kept, so the module stays loaded. Windows then matches a later request for
    // the bare name VEXOHWIO.DLL to it.
    if (!LoadLibraryExW(WidePath(packaged).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH))
        return "cannot load the replay companion " + packaged + ": " + SystemMessage(GetLastError());
    return "";
}

LoadResult LoadQuorvix() {
    LoadResult result;
    const std::string folder = ExeFolder();
    result.library_path = folder + "\\QUORVIX.dll";
    // Quiet the system's own error box for a DLL that cannot be found.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryExW(WidePath(result.library_path).c_str(), nullptr,
                                    LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        const DWORD code = GetLastError();
        result.error = "cannot load " + result.library_path + ": " + SystemMessage(code) +
                       ".\nLikely cause: " + LikelyCause(code, folder, result.library_path) + ".";
        return result;
    }
    FARPROC proc = GetProcAddress(module, "VEXOIoControl");
    if (!proc) {
        result.error = result.library_path + " has no export VEXOIoControl: " +
                       SystemMessage(GetLastError()) + ".\nLikely cause: it is not QUORVIX.dll.";
        return result;
    }
    QueryFunction query;
    static_assert(sizeof query == sizeof proc, "function pointers of one size");
    std::memcpy(&query, &proc, sizeof query);
    result.access.query = [query](uint32_t code, void *out, uint32_t size, uint32_t *count) {
        return query(code, nullptr, 0, out, size, count);
    };
    result.access.read = [](uintptr_t address, void *out, uint32_t size) {
        return ReadOwnMemory(address, out, size, QueryOwnRegion);
    };
    result.loaded = true;
    return result;
}

}  // namespace inventory
