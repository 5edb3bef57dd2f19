#include "mappings.h"

#include <cstring>

namespace vexohwio {
namespace {

bool Grow(Companion *c) {
    const uint32_t capacity = c->capacity ? c->capacity * 2 : 8;
    if (capacity > 0x10000000u / sizeof(Mapping)) return false;
    auto *bigger = static_cast<Mapping *>(c->heap.Allocate(capacity * static_cast<uint32_t>(sizeof(Mapping))));
    if (!bigger) return false;
    if (c->count) std::memcpy(bigger, c->live, c->count * sizeof(Mapping));
    c->heap.Release(c->live);
    c->live = bigger;
    c->capacity = capacity;
    return true;
}

}  // namespace

void InitCompanion(const Heap &heap, Companion *c) {
    *c = Companion{};
    c->heap = heap;
}

uintptr_t MapRange(Companion *c, uint32_t physical, uint32_t length) {
    if (c->count == c->capacity && !Grow(c)) return 0;
    Mapping m{0, nullptr};
    if (c->section.open) {
        m.address = MapFromSection(&c->section, physical, length, &m.view);
    } else {
        m.address = reinterpret_cast<uintptr_t>(Find(c->memory, physical, length));
    }
    if (!m.address) return 0;
    c->live[c->count++] = m;
    return m.address;
}

bool UnmapRange(Companion *c, uintptr_t address) {
    for (uint32_t i = 0; i < c->count; ++i) {
        if (c->live[i].address != address) continue;
        UnmapSectionView(&c->section, c->live[i].view);
        c->live[i] = c->live[--c->count];
        return true;
    }
    return false;
}

void ReleaseCompanion(Companion *c) {
    for (uint32_t i = 0; i < c->count; ++i) UnmapSectionView(&c->section, c->live[i].view);
    ClosePhysicalSection(&c->section);
    c->heap.Release(c->live);
    Release(c->heap, &c->memory);
    // A copy is needed: InitCompanion takes a reference and clears *c before reading it.
    const Heap heap = c->heap;
    InitCompanion(heap, c);
}

}  // namespace vexohwio
