// Decode state and the chained allocation behind every record and array.
#include <cstdint>
#include <cstring>

#include "decode/decode.h"
#include "platform/platform.h"

namespace quorvix {

// The arena field points at the newest chunk and arena_used counts the bytes taken in it, link
// included; a null arena means the next request starts a chunk.
DecodeState g_decode = {};

namespace {

// Each block carries a small header that chains it to the others, so the
// reset can find everything the load allocated without a side table.
struct BlockHeader {
    BlockHeader *prev;
    BlockHeader *next;
};

// The platform's heap takes 32-bit sizes; no block of the library comes near.
void *DefaultAllocate(size_t size) {
    return size > UINT32_MAX ? nullptr : Platform().heap_alloc(static_cast<uint32_t>(size));
}
void DefaultRelease(void *block) { Platform().heap_free(block); }

const Allocator kDefaultAllocator = {DefaultAllocate, DefaultRelease};
const Allocator *g_allocator = &kDefaultAllocator;

BlockHeader *g_chain = nullptr;
size_t g_live_blocks = 0;

}  // namespace

// Null restores the default. A block is released through whichever allocator is set at that
// moment, so switch only while LiveBlockCount() is 0.
void SetAllocator(const Allocator *allocator) {
    g_allocator = allocator ? allocator : &kDefaultAllocator;
}

uint8_t *AllocateBlock(size_t size) {
    // Keeps the sum below from wrapping: with an 8-byte header and 32-bit size_t, a size of
    // 0xFFFFFFF8 would ask for 0 bytes.
    if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    void *raw = g_allocator->allocate(sizeof(BlockHeader) + size);
    if (!raw) return nullptr;
    auto *h = static_cast<BlockHeader *>(raw);
    h->prev = nullptr;
    h->next = g_chain;
    if (g_chain) g_chain->prev = h;
    g_chain = h;
    ++g_live_blocks;
    // The caller's bytes start just past the header and are not cleared here. ReleaseBlock steps
    // back one header, so it must get exactly this pointer.
    return reinterpret_cast<uint8_t *>(h + 1);
}

void ReleaseBlock(uint8_t *block) {
    if (!block) return;
    BlockHeader *h = reinterpret_cast<BlockHeader *>(block) - 1;
    // A block without prev is the head of the chain, so g_chain itself has to move on.
    if (h->prev) h->prev->next = h->next; else g_chain = h->next;
    if (h->next) h->next->prev = h->prev;
    --g_live_blocks;
    g_allocator->release(h);
}

size_t LiveBlockCount() { return g_live_blocks; }

// The largest piece: a StructureRecord's array of 255 references, after
// the chunk's link.
static_assert(kAddressSize + 255 * kAddressSize <= kArenaChunk, "every piece fits in a fresh chunk");

uint8_t *AllocateFromArena(uint32_t size) {
    constexpr uint32_t kAlign = kAddressSize;
    const uint32_t rounded = size < kAlign ? kAlign : (size + kAlign - 1) & ~(kAlign - 1);
    if (!g_decode.arena || kArenaChunk - g_decode.arena_used < rounded) {
        uint8_t *chunk = AllocateBlock(kArenaChunk);
        if (!chunk) return nullptr;
        PutAddress(chunk, 0, AddressOf(g_decode.arena));
        g_decode.arena = chunk;
        g_decode.arena_used = kAddressSize;
    }
    uint8_t *piece = g_decode.arena + g_decode.arena_used;
    g_decode.arena_used += rounded;
    return piece;
}

void ReleaseArena() {
    uint8_t *chunk = g_decode.arena;
    while (chunk) {
        uint8_t *before = PointerFrom<uint8_t>(GetAddress(chunk));
        ReleaseBlock(chunk);
        chunk = before;
    }
    g_decode.arena = nullptr;
    g_decode.arena_used = 0;
}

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
    PutAddress(out, offsetof(LibraryInfoRecord, TableAddress), read ? t.address : 0);
    PutU32(out, offsetof(LibraryInfoRecord, StructureCount), read ? g_decode.visited : 0);
}

// Arena chunks are on the chain too, so they go here without ReleaseArena; the memset then drops
// the pointers to them.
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
