// A host that calls VEXOHWIO.DLL's two exports directly, for the tests of
// the companion's own answers.  Usage:
//   companion_host VEXOHWIO.DLL OP...
// where OP is map:PHYSICAL:LENGTH or unmap:ADDRESS (numbers in hex; an
// ADDRESS of $N is what the N-th map returned, from 0).  One line a call:
//   map 0x000F0000 0x0000FFFE -> 0x00DB7190
//   unmap 0x00DB7190 -> 1
// and "load failed <error>" when the DLL cannot be loaded.  An address has
// a pointer's width of hex digits (8 at x86, 16 at x64).
#include <windows.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

typedef uintptr_t(__cdecl *MapFn)(uint32_t, uint32_t);
typedef uint32_t(__cdecl *UnmapFn)(uintptr_t);

constexpr int kAddressDigits = 2 * sizeof(uintptr_t);

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s VEXOHWIO.DLL map:P:L|unmap:A ...\n", argv[0]);
        return 2;
    }
    HMODULE dll = LoadLibraryA(argv[1]);
    if (!dll) {
        std::printf("load failed %lu\n", GetLastError());
        return 1;
    }
    const auto map = reinterpret_cast<MapFn>(reinterpret_cast<void *>(GetProcAddress(dll, "VXHW_NT_MapMemory")));
    const auto unmap = reinterpret_cast<UnmapFn>(reinterpret_cast<void *>(GetProcAddress(dll, "VXHW_NT_UnMapMemory")));
    if (!map || !unmap) return 1;
    std::vector<uintptr_t> mapped;
    for (int i = 2; i < argc; ++i) {
        const char *op = argv[i];
        if (std::strncmp(op, "map:", 4) == 0) {
            char *end = nullptr;
            const auto physical = static_cast<uint32_t>(std::strtoul(op + 4, &end, 16));
            const auto length = static_cast<uint32_t>(std::strtoul(end + 1, nullptr, 16));
            const uintptr_t address = map(physical, length);
            mapped.push_back(address);
            std::printf("map 0x%08X 0x%08X -> 0x%0*" PRIXPTR "\n", physical, length, kAddressDigits, address);
        } else if (std::strncmp(op, "unmap:", 6) == 0) {
            const char *a = op + 6;
            uintptr_t address = 0;
            if (*a == '$') {
                const auto n = static_cast<size_t>(std::strtoul(a + 1, nullptr, 10));
                address = n < mapped.size() ? mapped[n] : 0;
            } else {
                address = static_cast<uintptr_t>(std::strtoull(a, nullptr, 16));
            }
            std::printf("unmap 0x%0*" PRIXPTR " -> %u\n", kAddressDigits, address, unmap(address));
        }
    }
    std::fflush(stdout);
    FreeLibrary(dll);
    return 0;
}
