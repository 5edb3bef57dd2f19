#include "aids/aids.h"

#include <cstring>

#include "sources/sources.h"

namespace quorvix {
namespace {

uint8_t *g_dump_buffer = nullptr;   // the dump's own copy, kept like the Part's

void Print(const char *text, size_t length) {
    Platform().write_stdout(text, static_cast<uint32_t>(length));
}

// Formatted by hand: the DLL links no C runtime formatting (whose
// floating-point part wants start-up code the DLL does not run).
const char kHexDigits[] = "0123456789ABCDEF";

// One structure's bytes [p, p + n) as lines of 16 cells.
void PrintBytes(const uint8_t *p, uint32_t n) {
    char line[16 * 3 + 16 + 2];
    for (uint32_t row = 0; row < n; row += 16) {
        const uint32_t count = n - row < 16 ? n - row : 16;
        size_t k = 0;
        for (uint32_t i = 0; i < 16; ++i) {
            if (i < count) {
                line[k] = kHexDigits[p[row + i] >> 4];
                line[k + 1] = kHexDigits[p[row + i] & 0x0F];
                line[k + 2] = ' ';
            } else {
                std::memcpy(line + k, "   ", 3);
            }
            k += 3;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t c = p[row + i];
            line[k++] = c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '.';
        }
        line[k++] = '\n';
        Print(line, k);
    }
}

}  // namespace

int32_t DumpStructureTable() {
    // Nothing points into an earlier dump's copy, so it can go.
    ResetAidsState();
    const RawAnswer raw = FetchRawSmbios();
    g_dump_buffer = raw.buffer;
    if (raw.table_length == 0) return 0;
    const uint8_t *t = raw.buffer + kRawHeaderSize;
    const uint32_t n = raw.table_length;
    uint32_t p = 0;
    while (p < n) {
        // "[Type N]:" with N in decimal.
        char heading[16] = "[Type ";
        size_t h = 6;
        const uint8_t type = t[p];
        if (type >= 100) heading[h++] = static_cast<char>('0' + type / 100);
        if (type >= 10) heading[h++] = static_cast<char>('0' + type / 10 % 10);
        heading[h++] = static_cast<char>('0' + type % 10);
        std::memcpy(heading + h, "]:\n", 3);
        Print(heading, h + 3);
        // The end: two consecutive NULs at or after p + Length, searched from
        // the end of the formatted area.  A structure that runs past the
        // table is printed up to the table's end, and the dump stops there.
        const uint32_t length = p + 1 < n ? t[p + 1] : 0;
        uint32_t end = n;
        bool whole = false;
        for (uint64_t i = static_cast<uint64_t>(p) + length; i + 1 < n; ++i) {
            if (t[i] == 0 && t[i + 1] == 0) {
                end = static_cast<uint32_t>(i + 2);
                whole = true;
                break;
            }
        }
        PrintBytes(t + p, end - p);
        Print("\n", 1);
        if (!whole) break;
        p = end;
    }
    return 0;
}

int32_t GetStructureCount(int32_t type) {
    if (type < 0 || type >= static_cast<int32_t>(kTypesWithTypeRecord)) return 0;
    return static_cast<int32_t>(g_bios.counts[type]);
}

void ReleaseRecords() {
    // Each block goes back to the allocator that provided it.  Of the lists
    // of codes 2 to 17 only the first record goes; those behind it stay
    // allocated (and chained).
    if (g_decode.entry_point) ReleaseBlock(g_decode.entry_point);
    g_decode.entry_point = nullptr;
    for (unsigned t = 0; t < kTypesWithTypeRecord; ++t) {
        if (g_decode.heads[t]) ReleaseBlock(g_decode.heads[t]);
        g_decode.heads[t] = nullptr;
        g_decode.tails[t] = nullptr;
    }
    // The lists of kDetailRecords and the StructureRecords go whole, with
    // their string arrays: the arena they were carved from.
    for (unsigned list = kDetailList; list < kListCount; ++list) {
        g_decode.heads[list] = nullptr;
        g_decode.tails[list] = nullptr;
    }
    ReleaseArena();
}

void ResetAidsState() {
    if (g_dump_buffer) Platform().heap_free(g_dump_buffer);
    g_dump_buffer = nullptr;
}

}  // namespace quorvix
