#include "support/fake_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "decode/bytes.h"
#include "decode/decode.h"
#include "lifecycle/sequence.h"
#include "quorvix.h"
#include "sources/sources.h"

namespace quorvix::test {
namespace {

// Set only while a FakePlatformGuard lives. The fake functions use it unchecked, so they must not
// be called outside that time.
FakePlatform *g_fake = nullptr;
// Only the address matters: FakeLoad hands it out as the module handle, and FakeProc and FakeFree
// compare against it.
int g_companion_token = 0;

uintptr_t QUORVIX_CDECL FakeMap(uint32_t physical, uint32_t length) {
    FakePlatform &f = *g_fake;
    uint32_t verdict = 1;
    if (!f.map_script.empty()) {
        verdict = f.map_script.front();
        f.map_script.pop_front();
    }
    uintptr_t result = 0;
    if (verdict != 0 && static_cast<uint64_t>(physical) + length <= 0x100000000ull) {
        // A buffer of exactly the requested length, so that the sanitizer
        // catches any read past the mapping (new[0] still gives an address).
        result = f.Keep(f.ReadMemory(physical, length));
    }
    f.log.push_back("map " + Hex(physical) + " " + Hex(length) + " -> " + (result ? "ok" : "0"));
    f.map_results.push_back(result);
    return result;
}

uint32_t QUORVIX_CDECL FakeUnmap(uintptr_t address) {
    g_fake->log.push_back("unmap " + Hex(address));
    return 1;
}

bool FakeVersion(uint32_t size, VersionInfo *out) {
    FakePlatform &f = *g_fake;
    f.log.push_back("version " + std::to_string(size));
    // Every size other than the extended one is governed by accept_version. On refusal *out is
    // left untouched.
    const bool ok = size == kVersionRecordEx ? f.accept_version_ex : f.accept_version;
    if (ok) *out = f.version;
    return ok;
}

void *FakeLoad(const char *name, uint32_t *load_error) {
    g_fake->log.push_back(std::string("load ") + name);
    *load_error = g_fake->companion_present ? 0 : g_fake->companion_load_error;
    return g_fake->companion_present ? &g_companion_token : nullptr;
}

// Null answers a foreign handle, an unknown name or an export that is switched off. The cast drops
// the function's type, so FakeMap and FakeUnmap must keep the signature and calling convention
// that the caller casts back to.
void *FakeProc(void *module, const char *name) {
    g_fake->log.push_back(std::string("proc ") + name);
    if (module != &g_companion_token) return nullptr;
    if (std::strcmp(name, "VXHW_NT_MapMemory") == 0 && g_fake->export_map) {
        return reinterpret_cast<void *>(&FakeMap);
    }
    if (std::strcmp(name, "VXHW_NT_UnMapMemory") == 0 && g_fake->export_unmap) {
        return reinterpret_cast<void *>(&FakeUnmap);
    }
    return nullptr;
}

void FakeFree(void *module) {
    // A handle that FakeLoad did not give out shows up in the log as "free ?".
    g_fake->log.push_back(module == &g_companion_token ? "free" : "free ?");
}

void FakeMessage(const char *text, const char *caption) {
    g_fake->log.push_back(std::string("message ") + text + "|" + caption);
}

// A request for another provider or id returns 0 without using up a forced result. With 300 bytes
// of firmware and a 256-byte buffer, the unforced answer is 300 and nothing is written, so the
// caller learns the size it needs.
uint32_t FakeFirmware(uint32_t provider, uint32_t id, void *buffer, uint32_t size) {
    FakePlatform &f = *g_fake;
    f.log.push_back("firmware " + std::to_string(size));
    if (!f.firmware_present || provider != kProviderRsmb || id != 0) return 0;
    uint32_t result = static_cast<uint32_t>(f.firmware.size());
    if (!f.firmware_results.empty()) {
        result = f.firmware_results.front();
        f.firmware_results.pop_front();
    }
    // The service writes only when the whole answer fits.
    if (result != 0 && f.firmware.size() <= size && result <= size) {
        std::memcpy(buffer, f.firmware.data(), f.firmware.size());
    }
    return result;
}

void *FakeHeapAlloc(uint32_t size) {
    FakePlatform &f = *g_fake;
    ++f.heap_calls;
    f.log.push_back("heap " + std::to_string(size));
    if (std::find(f.heap_failures.begin(), f.heap_failures.end(), f.heap_calls) != f.heap_failures.end()) {
        return nullptr;
    }
    auto *p = static_cast<uint8_t *>(HighAllocate(size));
    if (!p) throw std::bad_alloc();
    for (uint32_t i = 0; i < size; ++i) p[i] = f.heap_fill.empty() ? 0 : f.heap_fill[i % f.heap_fill.size()];
    f.heap_blocks.push_back(p);
    return p;
}

void FakeHeapFree(void *block) {
    FakePlatform &f = *g_fake;
    f.log.push_back("heapfree");
    auto it = std::find(f.heap_blocks.begin(), f.heap_blocks.end(), block);
    if (it != f.heap_blocks.end()) f.heap_blocks.erase(it);
    HighRelease(block);
}

void FakeWrite(const char *text, uint32_t length) { g_fake->out.append(text, length); }

CountingAllocator *g_counter = nullptr;

void *CountingAllocate(size_t size) {
    CountingAllocator &c = *g_counter;
    ++c.calls;
    if (c.fail_from != 0 && c.allocations + 1 >= c.fail_from) return nullptr;
    if (c.fail_only == c.calls) return nullptr;
    void *p = HighAllocate(size);
    if (!p) throw std::bad_alloc();
    ++c.allocations;
    c.blocks.push_back(p);
    return p;
}

void CountingRelease(void *block) {
    ++g_counter->releases;
    g_counter->released.push_back(block);
    HighRelease(block);
}

const Allocator kCountingAllocator = {CountingAllocate, CountingRelease};

// Records while a fake is installed: the test programs' heap, not logged.
void *QuietAllocate(size_t size) { return HighAllocate(size); }
void QuietRelease(void *block) { HighRelease(block); }
const Allocator kQuietAllocator = {QuietAllocate, QuietRelease};

// Filled by position, so the order must follow the members of PlatformOps.
const PlatformOps kFakeOps = {FakeVersion, FakeLoad,     FakeProc,      FakeFree,    FakeMessage,
                              FakeFirmware, FakeHeapAlloc, FakeHeapFree, FakeWrite};

}  // namespace

std::string Hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
    return buf;
}

size_t ListLength(unsigned list) {
    size_t n = 0;
    for (const uint8_t *r = g_decode.heads[list]; r; r = ListLink(list, r)) ++n;
    return n;
}

size_t RecordTotal() {
    size_t n = 0;
    for (unsigned t = 0; t < kTypesWithTypeRecord; ++t) n += ListLength(t);
    return n;
}

// RecordForCode's result is used unchecked, so code must be one that has a record, and buffer must
// hold that record's full size.
bool QueryRecord(uint32_t code, uint8_t *buffer) {
    const uint32_t size = RecordForCode(code)->size;
    uint32_t count = 0;
    const int delivered = VEXOIoControl(code, nullptr, 0, buffer, size, &count);
    return delivered == 1 && count == size;
}

std::vector<uint8_t> QueryEntryPoint() {
    uint8_t buf[kEntryPointRecordSize] = {};
    if (!QueryRecord(1, buf)) return {};
    return std::vector<uint8_t>(buf, buf + sizeof buf);
}

// Copies the overlap of each region with the request. For a region of 10h bytes at 1000h and a
// request for 10h bytes at 1008h, lo is 1008h and hi is 1010h: the first 8 bytes come from the
// region's offset 8 on, the rest stay zero. Where regions overlap, the one with the higher start
// wins, since the map is walked in address order.
std::vector<uint8_t> FakePlatform::ReadMemory(uint32_t address, uint32_t length) const {
    std::vector<uint8_t> bytes(length, 0);
    for (const auto &[start, region] : memory) {
        const uint64_t r0 = start, r1 = start + static_cast<uint64_t>(region.size());
        const uint64_t a0 = address, a1 = address + static_cast<uint64_t>(length);
        const uint64_t lo = std::max(r0, a0), hi = std::min(r1, a1);
        for (uint64_t p = lo; p < hi; ++p) bytes[static_cast<size_t>(p - a0)] = region[static_cast<size_t>(p - r0)];
    }
    return bytes;
}

void FakePlatform::PutBiosArea(uint32_t offset, const std::vector<uint8_t> &bytes) {
    std::vector<uint8_t> &area = memory[kBiosAreaAddress];
    // Also brings a region that PutMemory placed at this address to the full area length.
    area.resize(kBiosAreaLength, 0);
    for (size_t i = 0; i < bytes.size() && offset + i < area.size(); ++i) area[offset + i] = bytes[i];
}

// Lays out the 15 bytes with multi-byte fields low byte first: length at 6, address at 8,
// structure count at 12, revision at 14. The checksum is stored as given, not computed.
void FakePlatform::PutEntryPoint(uint32_t offset, uint16_t table_length, uint32_t table_address,
                                 uint16_t structures, uint8_t bcd_revision, uint8_t checksum) {
    const std::vector<uint8_t> ep = {
        '_', 'D', 'M', 'I', '_', checksum,
        static_cast<uint8_t>(table_length), static_cast<uint8_t>(table_length >> 8),
        static_cast<uint8_t>(table_address), static_cast<uint8_t>(table_address >> 8),
        static_cast<uint8_t>(table_address >> 16), static_cast<uint8_t>(table_address >> 24),
        static_cast<uint8_t>(structures), static_cast<uint8_t>(structures >> 8), bcd_revision};
    PutBiosArea(offset, ep);
}

void FakePlatform::PutSmEntryPoint(uint32_t offset, uint8_t major, uint8_t minor) {
    // Anchor, checksum, length 0x1F, version, largest structure, revision,
    // formatted area.
    PutBiosArea(offset, {'_', 'S', 'M', '_', 0, 0x1F, major, minor, 0, 0, 0, 0, 0, 0, 0, 0});
}

void FakePlatform::ServeBiosTable(uint32_t address, const std::vector<uint8_t> &table,
                                  uint32_t entry_point_offset) {
    // The length field has 16 bits, so the table must not exceed 0xFFFF bytes if the entry point
    // is to describe all of it.
    PutEntryPoint(entry_point_offset, static_cast<uint16_t>(table.size()), address);
    PutMemory(address, table);
}

// Replaces any earlier answer. The length field is independent of the table's real size, so a test
// can make the two disagree.
void FakePlatform::SetFirmwareAnswer(const std::vector<uint8_t> &table, uint32_t length_field) {
    firmware = {0x00, 0x02, 0x08, 0x00,   // calling method, major, minor, DMI revision
                static_cast<uint8_t>(length_field), static_cast<uint8_t>(length_field >> 8),
                static_cast<uint8_t>(length_field >> 16), static_cast<uint8_t>(length_field >> 24)};
    firmware.insert(firmware.end(), table.begin(), table.end());
}

uintptr_t FakePlatform::Keep(const std::vector<uint8_t> &bytes) {
    std::unique_ptr<uint8_t[], HighDelete> block(static_cast<uint8_t *>(HighAllocate(bytes.size())));
    if (!block) throw std::bad_alloc();
    if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
    const uintptr_t address = AddressOf(block.get());
    mappings[address] = std::move(block);
    return address;
}

// Matches by prefix, so "heap" also counts "heapfree" entries and "free" also counts "free ?"; use
// "heap " with the blank for allocations alone.
size_t FakePlatform::Count(const std::string &prefix) const {
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const std::string &l) {
        return l.compare(0, prefix.size(), prefix) == 0;
    }));
}

std::vector<std::string> FakePlatform::Messages() const {
    std::vector<std::string> m;
    for (const std::string &l : log) {
        if (l.compare(0, 8, "message ") == 0) m.push_back(l.substr(8));
    }
    return m;
}

FakePlatformGuard::FakePlatformGuard(FakePlatform &fake) {
    // The reset comes first, while the previous platform and allocator are still in place to take
    // back what they supplied.
    ResetLibraryState();
    g_fake = &fake;
    SetPlatform(&kFakeOps);
    SetAllocator(&kQuietAllocator);
}

FakePlatformGuard::~FakePlatformGuard() {
    ResetLibraryState();
    for (void *p : g_fake->heap_blocks) HighRelease(p);
    g_fake->heap_blocks.clear();
    SetAllocator(nullptr);
    SetPlatform(nullptr);
    g_fake = nullptr;
}

CountingAllocatorGuard::CountingAllocatorGuard(CountingAllocator &counter) {
    ResetLibraryState();
    g_counter = &counter;
    SetAllocator(&kCountingAllocator);
}

CountingAllocatorGuard::~CountingAllocatorGuard() {
    ResetLibraryState();
    // Goes back to the quiet allocator if a fake is still installed, otherwise to the default.
    // g_counter is cleared last because the reset releases blocks through it.
    SetAllocator(g_fake ? &kQuietAllocator : nullptr);
    g_counter = nullptr;
}

}  // namespace quorvix::test
