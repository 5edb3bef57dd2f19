// The firmware-table service's SMBIOS answer, GetSystemFirmwareTable('RSMB',
// 0): a RawSMBIOSData header and the structure table after it, and the one
// way to fetch it (QUORVIX.dll, the system companion and the inventory tool
// use it).  Header-only, no Windows header and nothing of the C or C++
// runtime library, so the DLLs can take it as it is: the caller passes in
// the service call and the heap.
#pragma once

#include <cstdint>

#include "decode/bytes.h"

namespace quorvix {

constexpr uint32_t kProviderRsmb = 0x52534D42;   // 'RSMB'

// RawSMBIOSData: calling method, SMBIOS major, minor and DMI revision (the
// docrev), the Length of the table that follows, then the table.
constexpr uint32_t kRawMajorOffset = 1;
constexpr uint32_t kRawMinorOffset = 2;
constexpr uint32_t kRawDocrevOffset = 3;
constexpr uint32_t kRawLengthOffset = 4;
constexpr uint32_t kRawHeaderSize = 8;

// The size of the first buffer; a larger answer takes a second call.
constexpr uint32_t kRawFirstSize = 256;

// Bytes of table in an answer of written bytes: the smaller of its Length
// and what follows the header; 0 when even the header is missing.
inline uint32_t RawTableLength(const uint8_t *answer, uint32_t written) {
    if (written < kRawHeaderSize) return 0;
    const uint32_t length = GetU32(answer + kRawLengthOffset);
    const uint32_t present = written - kRawHeaderSize;
    return length < present ? length : present;
}

struct RawAnswer {
    uint8_t *buffer;        // from the caller's heap, or null when none could be had
    uint32_t size;          // bytes of buffer
    uint32_t written;       // bytes of the answer in buffer: 0 when nothing usable was written
    uint32_t table_length;  // RawTableLength of what was written
    bool grew;              // the second call wanted more than the first had said
};

// Fetches the answer with two service calls at most: one into a buffer of
// kRawFirstSize bytes, and when the service says it needs more, one into a
// new buffer of exactly that size (the first is given back before).  What
// was written is usable when it holds at least the header and no more than
// the buffer (a larger result means the table grew between the calls and
// nothing was written).  The buffer, when there is one, is the caller's to
// release.
//   call(provider, id, buffer, size) -> bytes of the answer (0: none)
//   allocate(size) -> a block of size bytes, or null
//   release(block)
template <typename Call, typename Allocate, typename Release>
RawAnswer FetchRawAnswer(Call &&call, Allocate &&allocate, Release &&release) {
    RawAnswer raw = {nullptr, kRawFirstSize, 0, 0, false};
    raw.buffer = static_cast<uint8_t *>(allocate(raw.size));
    if (!raw.buffer) return RawAnswer{nullptr, 0, 0, 0, false};
    uint32_t result = call(kProviderRsmb, 0, raw.buffer, raw.size);
    if (result > raw.size) {
        release(raw.buffer);
        raw.size = result;
        raw.buffer = static_cast<uint8_t *>(allocate(raw.size));
        if (!raw.buffer) return RawAnswer{nullptr, 0, 0, 0, false};
        result = call(kProviderRsmb, 0, raw.buffer, raw.size);
        raw.grew = result > raw.size;
    }
    if (result >= kRawHeaderSize && result <= raw.size) {
        raw.written = result;
        raw.table_length = RawTableLength(raw.buffer, result);
    }
    return raw;
}

}  // namespace quorvix
