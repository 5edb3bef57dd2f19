// libFuzzer target for the replay companion's flat memory images, which
// fuzz_captures never makes (an image is 1 MiB at least).  The input is
//
//   byte 0      the image's size: 0 gives 0xFFFFF bytes (one short of an
//               image), n the first MiB and n - 1 more pages of 4 KiB
//   64 KiB      the BIOS area at 0xF0000 (0 past the input's end)
//   the rest    a table region, placed at the table address of the area's
//               first "_DMI_" anchor, as far as the image holds it
//
// The rest of the image reads 0.  Checks: the reader finds the table where
// the first anchor on a 16-byte boundary names it, or says why not; the
// reading is never cut short (an image holds its table whole or not at
// all); served as memory, the image is physical 0 on, exactly as long as
// it is; every block is given back.
#include <cstdint>
#include <cstring>

#include "capture_format.h"
#include "captures.h"
#include "fuzz_heap.h"
#include "mappings.h"

namespace {

using namespace vexohwio;

constexpr uint32_t kSizeStep = 0x1000;   // small images run fast
constexpr uint32_t kAnchorStep = 16;

using fuzz::Check;
using fuzz::g_live;

const uint8_t *At(uintptr_t address) { return reinterpret_cast<const uint8_t *>(address); }

// The first "_DMI_" on a 16-byte boundary of the BIOS area, as an offset
// from 0xF0000 that leaves room for its 15 bytes; false when there is none.
bool FirstAnchor(const uint8_t *image, uint32_t *at) {
    for (uint32_t off = 0; off + kDmiEntryPointSize <= kBiosAreaSize; off += kAnchorStep) {
        if (std::memcmp(image + kBiosAreaBase + off, "_DMI_", 5) == 0) {
            *at = off;
            return true;
        }
    }
    return false;
}

// Where the reader found the table, judged against the image itself.
void CheckReading(const CaptureReading &r, const uint8_t *image, uint32_t size) {
    Check(r.kind == Capture::kFlatImage);
    Check(!CutShort(r));
    uint32_t off = 0;
    const bool anchored = FirstAnchor(image, &off);
    Check(anchored == (r.unusable != Unusable::kNoEntryPoint));
    if (!anchored) return;
    const uint8_t *ep = image + kBiosAreaBase + off;
    const uint32_t address = quorvix::GetU32(ep + 8), length = quorvix::GetU16(ep + 6);
    Check(r.anchor_at == kBiosAreaBase + off && r.table_at == address && r.table.announced == length);
    const bool inside = static_cast<uint64_t>(address) + length <= size;
    Check(inside == (r.unusable != Unusable::kTableBeyond));
    if (!inside) return;
    quorvix::StructureExtent first;
    const bool whole = quorvix::NextStructure(quorvix::TableView{image + address, length}, 0, &first);
    Check(whole == (r.unusable == Unusable::kNone));
    Check(r.table.table == image + address && r.table.held == length);
}

// The image as the companion serves it: physical 0 to its size.
void CheckServed(const Heap &heap, uint8_t *image, uint32_t size, const CaptureReading &r) {
    Companion c;
    InitCompanion(heap, &c);
    ServeFlatImage(image, size, &c.memory);   // the memory owns the block now
    const uintptr_t whole = MapRange(&c, 0, size);
    Check(whole != 0 && At(whole) == image);
    Check(MapRange(&c, 0, size + 1) == 0 && MapRange(&c, size, 1) == 0 && MapRange(&c, size, 0) != 0);
    const uintptr_t area = MapRange(&c, kBiosAreaBase, kBiosAreaSize);
    Check(area != 0 && std::memcmp(At(area), image + kBiosAreaBase, kBiosAreaSize) == 0);
    if (r.unusable == Unusable::kNone) {
        const uintptr_t table = MapRange(&c, static_cast<uint32_t>(r.table_at), r.table.held);
        Check(table != 0 && At(table) == r.table.table);
    }
    Check(UnmapRange(&c, area) && !UnmapRange(&c, 0));
    ReleaseCompanion(&c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t n) {
    if (n < 1) return 0;
    const Heap heap = fuzz::CountingHeap();
    const uint32_t size = data[0] ? kFlatImageMinimum + (data[0] - 1u) * kSizeStep : kFlatImageMinimum - 1;
    auto *image = static_cast<uint8_t *>(heap.Allocate(size));
    std::memset(image, 0, size);
    const uint8_t *area = data + 1;
    const size_t area_length = n - 1 < kBiosAreaSize ? n - 1 : kBiosAreaSize;
    const bool whole_area = size >= kFlatImageMinimum;   // one byte short: the area is cut
    const uint32_t room = size - kBiosAreaBase;
    std::memcpy(image + kBiosAreaBase, area, area_length < room ? area_length : room);
    uint32_t off = 0;
    if (whole_area && FirstAnchor(image, &off)) {
        // The region over whatever lies there, the BIOS area included.
        const uint32_t address = quorvix::GetU32(image + kBiosAreaBase + off + 8);
        const size_t region = n - 1 - area_length;
        if (address < size)
            std::memcpy(image + address, area + area_length, region < size - address ? region : size - address);
    }

    const CaptureReading r = ReadCaptureFile(image, size);
    // An anchor at offset 0 (a table placed there) makes the file a dump.
    const bool anchor_first = DetectCapture(image, kDmiEntryPointSize) == Capture::kDump;
    if (size < kFlatImageMinimum || anchor_first) {
        Check(r.kind != Capture::kFlatImage);
        heap.Release(image);
    } else {
        CheckReading(r, image, size);
        CheckServed(heap, image, size, r);
    }
    Check(g_live == 0);
    return 0;
}
