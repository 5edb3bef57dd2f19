#include "support/high_memory.h"

#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QUORVIX_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVIX_ASAN_HEAP 1
#endif
#endif
#ifndef QUORVIX_ASAN_HEAP
#define QUORVIX_ASAN_HEAP 0
#endif

namespace quorvix::test {
namespace {

// Under AddressSanitizer at 64 bits its own heap lies above 4 GiB and checks
// every byte: its blocks are used (and refused should one lie lower).
constexpr bool kSanitizerHeap = QUORVIX_ASAN_HEAP != 0;

// In front of each block: where its mapping starts and how long it is.
struct Header {
    void *mapping;
    size_t length;
};
constexpr size_t kAlign = 16;

size_t PageSize() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// length bytes of address space above 4 GiB, its last page inaccessible.
uint8_t *MapHigh(size_t length, size_t page) {
#if defined(_WIN32)
    void *p = VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE);
    if (!p) return nullptr;
    DWORD old = 0;
    if (!AboveFourGiB(reinterpret_cast<uintptr_t>(p)) ||
        !VirtualProtect(static_cast<uint8_t *>(p) + length - page, page, PAGE_NOACCESS, &old)) {
        VirtualFree(p, 0, MEM_RELEASE);
        return nullptr;
    }
    return static_cast<uint8_t *>(p);
#else
    void *p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (!AboveFourGiB(reinterpret_cast<uintptr_t>(p)) ||
        mprotect(static_cast<uint8_t *>(p) + length - page, page, PROT_NONE) != 0) {
        munmap(p, length);
        return nullptr;
    }
    return static_cast<uint8_t *>(p);
#endif
}

void Unmap(void *mapping, size_t length) {
#if defined(_WIN32)
    (void)length;
    VirtualFree(mapping, 0, MEM_RELEASE);
#else
    munmap(mapping, length);
#endif
}

}  // namespace

void *HighAllocate(size_t size) {
    if (!kHighAddresses) return std::malloc(size ? size : 1);
    if (kSanitizerHeap) {
        void *p = std::malloc(size ? size : 1);
        if (AboveFourGiB(reinterpret_cast<uintptr_t>(p))) return p;
        std::free(p);
        return nullptr;
    }
    const size_t page = PageSize();
    const size_t rounded = ((size ? size : 1) + kAlign - 1) / kAlign * kAlign;
    if (rounded > SIZE_MAX / 2) return nullptr;
    // The header, the block, then the inaccessible page.
    const size_t length = (sizeof(Header) + rounded + page - 1) / page * page + page;
    uint8_t *mapping = MapHigh(length, page);
    if (!mapping) return nullptr;
    uint8_t *block = mapping + length - page - rounded;
    const Header header{mapping, length};
    std::memcpy(block - sizeof(Header), &header, sizeof header);
    return block;
}

void HighRelease(void *block) {
    if (!block) return;
    if (!kHighAddresses || kSanitizerHeap) {
        std::free(block);
        return;
    }
    Header header;
    std::memcpy(&header, static_cast<uint8_t *>(block) - sizeof(Header), sizeof header);
    Unmap(header.mapping, header.length);
}

}  // namespace quorvix::test
