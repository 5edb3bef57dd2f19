// Decode state and the chained allocation behind every record and array.
#include <cstdint>
#include <cstring>

#include "decode/decode.h"
#include "platform/platform.h"

namespace quorvix {

DecodeState g_decode = {};

namespace {

// Each block carries a small header that chains it to the others, so the
// reset can find everything the load allocated without a side table.
struct BlockHeader {
    BlockHeader *prev;
    BlockHeader *next;
};

// size_t is 32 bits wide here (decode/bytes.h asserts it of pointers).
void *DefaultAllocate(size_t size) { return Platform().heap_alloc(static_cast<uint32_t>(size)); }
void DefaultRelease(void *block) { Platform().heap_free(block); }

const Allocator kDefaultAllocator = {DefaultAllocate, DefaultRelease};
const Allocator *g_allocator = &kDefaultAllocator;

BlockHeader *g_chain = nullptr;
size_t g_live_blocks = 0;

}  // namespace

void SetAllocator(const Allocator *allocator) {
    g_allocator = allocator ? allocator : &kDefaultAllocator;
}

uint8_t *AllocateBlock(size_t size) {
    if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    void *raw = g_allocator->allocate(sizeof(BlockHeader) + size);
    if (!raw) return nullptr;
    auto *h = static_cast<BlockHeader *>(raw);
    h->prev = nullptr;
    h->next = g_chain;
    if (g_chain) g_chain->prev = h;
    g_chain = h;
    ++g_live_blocks;
    return reinterpret_cast<uint8_t *>(h + 1);
}

void ReleaseBlock(uint8_t *block) {
    if (!block) return;
    BlockHeader *h = reinterpret_cast<BlockHeader *>(block) - 1;
    if (h->prev) h->prev->next = h->next; else g_chain = h->next;
    if (h->next) h->next->prev = h->prev;
    --g_live_blocks;
    g_allocator->release(h);
}

size_t LiveBlockCount() { return g_live_blocks; }

void BuildLibraryInfo(uint8_t *out) {
    const TableInfo &t = g_decode.table;
    out[offsetof(LibraryInfoRecord, LibraryMajor)] = QUORVIX_VERSION_MAJOR;
    out[offsetof(LibraryInfoRecord, LibraryMinor)] = QUORVIX_VERSION_MINOR;
    out[offsetof(LibraryInfoRecord, LibraryPatch)] = QUORVIX_VERSION_PATCH;
    out[offsetof(LibraryInfoRecord, Source)] = t.source;
    out[offsetof(LibraryInfoRecord, SmbiosMajor)] = t.smbios_major;
    out[offsetof(LibraryInfoRecord, SmbiosMinor)] = t.smbios_minor;
    out[offsetof(LibraryInfoRecord, SmbiosDocrev)] = t.smbios_docrev;
    out[offsetof(LibraryInfoRecord, Status)] = t.status;
    const bool read = t.status == VEXO_STATUS_TABLE_READ;
    PutU32(out, offsetof(LibraryInfoRecord, TableLength), read ? t.length : 0);
    PutU32(out, offsetof(LibraryInfoRecord, TableAddress), read ? t.address : 0);
    PutU32(out, offsetof(LibraryInfoRecord, StructureCount), read ? g_decode.visited : 0);
}

void ResetDecodeState() {
    while (g_chain) {
        BlockHeader *h = g_chain;
        g_chain = h->next;
        g_allocator->release(h);
    }
    g_live_blocks = 0;
    std::memset(&g_decode, 0, sizeof g_decode);
}

}  // namespace quorvix
