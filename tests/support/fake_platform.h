// A scriptable stand-in for Windows behind the platform seam.  Every call is
// logged in order, so a test can state exactly what the library did:
//   "load VEXOHWIO.DLL", "proc VXHW_NT_MapMemory", "free", "version 156",
//   "message Can't find DMI Entry Point|QUORVIX.DLL", "map F0000 FFFE",
//   "unmap 1234", "firmware 256", "heap 256", "heapfree"
// Records come from a quiet allocator while the fake is installed, so the
// heap entries of the log are the sources' own buffers; a test that wants
// records from the fake's heap restores the default with SetAllocator(null).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/high_memory.h"

namespace quorvix::test {

struct FakePlatform {
    // GetVersionExA: each record size can be refused.
    bool accept_version_ex = true;
    bool accept_version = true;
    VersionInfo version = {6, 1, 7601, kPlatformNt};

    // The companion library.
    bool companion_present = true;
    // What a load reports when the companion is not present: 0 (no file),
    // or the loader's error for the file found (kBadExeFormat: other width).
    uint32_t companion_load_error = 0;
    bool export_map = true;
    bool export_unmap = true;

    // Physical memory, sparse: regions by start address (what the map
    // calls serve).
    std::map<uint32_t, std::vector<uint8_t>> memory;
    // Map results to force, one per call, in order; an entry of 0 fails the
    // call, 1 serves it from memory as usual.  Empty: serve every call.
    std::deque<uint32_t> map_script;

    // GetSystemFirmwareTable: the answer it writes, and results to force
    // per call (otherwise the answer's size, or 0 when there is none).
    bool firmware_present = true;
    std::vector<uint8_t> firmware;
    std::deque<uint32_t> firmware_results;

    // The plain heap: calls that fail, by number (1 = the first call), and
    // what a new block holds before anyone writes to it (these bytes over
    // and over; zeros when empty), so that a test can tell whether the
    // library read a block the service never wrote.
    std::vector<int> heap_failures;
    std::vector<uint8_t> heap_fill;

    std::vector<std::string> log;
    std::string out;   // what the dump printed
    // What each map call returned, in call order (0 included), so that a
    // test can name the addresses it expects.
    std::vector<uintptr_t> map_results;

    // Helpers.
    void PutMemory(uint32_t address, const std::vector<uint8_t> &bytes) { memory[address] = bytes; }
    // Writes bytes at offset of the 64 KiB BIOS area at 0xF0000 (created
    // zeroed on first use); bytes past the area are dropped.
    void PutBiosArea(uint32_t offset, const std::vector<uint8_t> &bytes);
    // A legacy "_DMI_" entry point at offset of the BIOS area.
    void PutEntryPoint(uint32_t offset, uint16_t table_length, uint32_t table_address,
                       uint16_t structures = 0, uint8_t bcd_revision = 0x24, uint8_t checksum = 0x5A);
    // The first 16 bytes of an SMBIOS 2.x "_SM_" entry point of version
    // major.minor at offset of the BIOS area; its "_DMI_" part, at offset +
    // 0x10, is PutEntryPoint's.
    void PutSmEntryPoint(uint32_t offset, uint8_t major, uint8_t minor);
    // The BIOS area's entry point (at entry_point_offset) names table, which
    // lies at physical address.
    void ServeBiosTable(uint32_t address, const std::vector<uint8_t> &table,
                        uint32_t entry_point_offset = 0x10);
    // The firmware-table service's answer: the RawSMBIOSData header (its
    // Length field as given) followed by the table bytes.
    void SetFirmwareAnswer(const std::vector<uint8_t> &table, uint32_t length_field);
    void SetFirmwareAnswer(const std::vector<uint8_t> &table) {
        SetFirmwareAnswer(table, static_cast<uint32_t>(table.size()));
    }
    // Bytes [address, address + length) as the fake memory holds them
    // (0 where no region lies), for tests that compare.
    std::vector<uint8_t> ReadMemory(uint32_t address, uint32_t length) const;
    size_t Count(const std::string &prefix) const;
    std::vector<std::string> Messages() const;

    // Mappings handed out by the map calls, each a block of exactly the
    // requested length (above 4 GiB at x64: support/high_memory.h); they
    // live as long as the fake.
    std::map<uintptr_t, std::unique_ptr<uint8_t[], HighDelete>> mappings;
    uintptr_t Keep(const std::vector<uint8_t> &bytes);
    int heap_calls = 0;
    std::vector<void *> heap_blocks;
};

// Installs fake as the platform (and resets the library state); the
// destructor of the guard restores the default platform and resets again.
class FakePlatformGuard {
public:
    explicit FakePlatformGuard(FakePlatform &fake);
    ~FakePlatformGuard();
    FakePlatformGuard(const FakePlatformGuard &) = delete;
    FakePlatformGuard &operator=(const FakePlatformGuard &) = delete;
};

std::string Hex(uint64_t v);

// Reading back what the library built.
size_t ListLength(unsigned list);   // records on list (0 to 15: the list of that type)
size_t RecordTotal();               // records on the sixteen lists of codes 2 to 17
// VEXOIoControl with the record size of code; true when it delivered.
bool QueryRecord(uint32_t code, uint8_t *buffer);
// The entry-point record as code 1 delivers it; empty when there is none.
std::vector<uint8_t> QueryEntryPoint();

// An allocator behind quorvix::SetAllocator that counts what the library
// obtains and gives back, and can make allocations fail (answer null).
struct CountingAllocator {
    size_t allocations = 0;   // calls that succeeded
    size_t releases = 0;
    // An exhausted heap: from the allocation with this number (from 1) on,
    // every allocation fails; 0: none does.
    size_t fail_from = 0;
    // A passing failure: the allocation call with this number (from 1)
    // fails and the ones after it are served again; 0: none.
    size_t fail_only = 0;
    size_t calls = 0;         // every call, the failed ones too
    // Every block handed out and every block given back, in order.
    std::vector<void *> blocks;
    std::vector<void *> released;
    size_t live() const { return allocations - releases; }
};

// Installs the counting allocator; the destructor first frees everything
// the library holds (while the allocator that provided it is still in
// place) and then restores the allocator it replaced.  Declare it after
// the FakePlatformGuard, so that it is destroyed first.
class CountingAllocatorGuard {
public:
    explicit CountingAllocatorGuard(CountingAllocator &counter);
    ~CountingAllocatorGuard();
    CountingAllocatorGuard(const CountingAllocatorGuard &) = delete;
    CountingAllocatorGuard &operator=(const CountingAllocatorGuard &) = delete;
};

}  // namespace quorvix::test
