// A scriptable stand-in for Windows behind the platform seam.  Every call is
// logged in order, so a test can state exactly what the library did:
//   "load VEXOHWIO.DLL", "proc VXHW_NT_MapMemory", "free", "version 156",
//   "message Can't find DMI Entry Point|QUORVIX.DLL", "map F0000 FFFE",
//   "unmap 1234", "firmware 256", "heap 256", "heapfree", "physical F0000 10000"
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quorvix::test {

struct FakePlatform {
    // GetVersionExA: each record size can be refused.
    bool accept_version_ex = true;
    bool accept_version = true;
    VersionInfo version = {6, 1, 7601, kPlatformNt};

    // The companion library.
    bool companion_present = true;
    bool export_map = true;
    bool export_unmap = true;

    // Physical memory, sparse: regions by start address.
    std::map<uint32_t, std::vector<uint8_t>> memory;
    // Map results to force, one per call, in order; an entry of 0 fails the
    // call, 1 serves it from memory as usual.  Empty: serve every call.
    std::deque<uint32_t> map_script;

    // GetSystemFirmwareTable: the answer it writes, and results to force
    // per call (otherwise the answer's size, or 0 when there is none).
    bool firmware_present = true;
    std::vector<uint8_t> firmware;
    std::deque<uint32_t> firmware_results;

    // The plain heap: calls that fail, by number (1 = the first call).
    std::vector<int> heap_failures;

    std::vector<std::string> log;
    std::string out;   // what the dump printed

    // Helpers.
    void PutMemory(uint32_t address, const std::vector<uint8_t> &bytes) { memory[address] = bytes; }
    // Bytes [address, address + length) as the fake memory holds them
    // (0 where no region lies), for tests that compare.
    std::vector<uint8_t> ReadMemory(uint32_t address, uint32_t length) const;
    size_t Count(const std::string &prefix) const;
    std::vector<std::string> Messages() const;

    // Mappings handed out by the map and physical-read calls, each a block
    // of exactly the requested length; they live as long as the fake.
    std::map<uint32_t, std::unique_ptr<uint8_t[]>> mappings;
    uint32_t Keep(const std::vector<uint8_t> &bytes);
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

std::string Hex(uint32_t v);

}  // namespace quorvix::test
