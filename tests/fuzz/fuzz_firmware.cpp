// Fuzz target: the firmware-table source, through the real attach and
// detach sequences on Windows NT 6.2.  The input drives the fake service:
//
//   bytes 0-3   result of the first GetSystemFirmwareTable call
//   bytes 4-7   result of the second call
//   byte  8     bit 0: the first plain-heap block fails; bit 1: the second
//               fails; bit 2: also run the table dump (on tables of up to
//               1 KiB: its printing is slow and its walk does not depend
//               on the length)
//   byte  9     record allocation that fails (0: none)
//   the rest    the answer it writes (RawSMBIOSData: version, Length, table)
//
// The service writes min(buffer size, result) bytes of the answer, 0-padded,
// and never more than the buffer holds.  The detach is a dynamic unload's:
// it must give back every block and buffer, the dump's copy included.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "aids/aids.h"
#include "decode/decode.h"
#include "fuzz_support.h"
#include "lifecycle/sequence.h"
#include "sources/sources.h"

using namespace quorvix;

namespace {
constexpr size_t kControl = 10;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kControl) return 0;
    fuzz::FakeWorld world;
    world.version = {6, 2, 9200, kPlatformNt};
    world.firmware_results[0] = fuzz::Le32(data);
    world.firmware_results[1] = fuzz::Le32(data + 4);
    world.heap_failures = data[8] & 3u;
    const bool dump = (data[8] & 4u) != 0;
    const uint32_t fail_at = data[9];
    world.answer = data + kControl;
    world.answer_length = static_cast<uint32_t>(size - kControl);

    fuzz::EnterWorld(&world);
    fuzz::InstallFailingAllocator(fail_at);
    const bool attached = AttachSequence();

    // The calls: a 256-byte buffer first; a second buffer of exactly the
    // size the service asked for, and a second call, only when it asked for
    // more than 256 bytes.
    const uint32_t r1 = world.firmware_results[0];
    FUZZ_CHECK(!world.heap_sizes.empty() && world.heap_sizes[0] == 256, "first buffer is not 256 bytes");
    uint32_t filled_size = 0, written = 0;
    bool have_buffer = false;
    if (world.heap_failures & 1u) {
        FUZZ_CHECK(world.firmware_sizes.empty(), "service called without a buffer");
    } else {
        FUZZ_CHECK(world.firmware_sizes.size() >= 1 && world.firmware_sizes[0] == 256, "first call not with 256");
        if (r1 > 256) {
            FUZZ_CHECK(world.heap_sizes.size() == 2 && world.heap_sizes[1] == r1, "second buffer is not %u bytes",
                       r1);
            const bool second_fails = (world.heap_failures & 2u) || r1 > fuzz::kHeapCap;
            if (second_fails) {
                FUZZ_CHECK(world.firmware_sizes.size() == 1, "service called without a second buffer");
            } else {
                FUZZ_CHECK(world.firmware_sizes.size() == 2 && world.firmware_sizes[1] == r1,
                           "second call not with %u", r1);
                filled_size = r1;
                written = world.firmware_results[1];
                have_buffer = true;
            }
        } else {
            FUZZ_CHECK(world.firmware_sizes.size() == 1 && world.heap_sizes.size() == 1, "second call for %u", r1);
            filled_size = 256;
            written = r1;
            have_buffer = true;
        }
    }
    FUZZ_CHECK(world.heap_live == (have_buffer ? 1u : 0u), "%u plain-heap blocks live", world.heap_live);
    FUZZ_CHECK(!have_buffer || g_firmware.buffer != nullptr, "table buffer not kept");

    // What the walk covers: the smaller of Length and what was written after
    // the 8-byte header, and nothing when the result makes no sense.
    const uint8_t *table = nullptr;
    uint32_t table_length = 0;
    if (have_buffer && written >= 8 && written <= filled_size) {
        table = g_firmware.buffer + 8;
        const uint32_t length = fuzz::Le32(g_firmware.buffer + 4);
        table_length = length < written - 8 ? length : written - 8;
    }
    const fuzz::Model model = fuzz::BuildModel(table, table_length);
    const fuzz::WalkOutcome outcome = fuzz::PredictWalk(model, fail_at);
    FUZZ_CHECK(attached == !outcome.Failed(), "attach answered %d", attached);
    fuzz::CheckRecords(model, outcome);
    FUZZ_CHECK(g_decode.entry_point == nullptr, "an entry-point record under the firmware source");
    for (unsigned t = 0; t < kTypesWithTypeRecord; ++t) {
        FUZZ_CHECK(g_bios.counts[t] == 0, "type %u counted", t);
    }
    FUZZ_CHECK(world.messages.empty() && world.map_calls == 0, "the firmware source used the companion");
    fuzz::CheckQueries();

    if (dump && table_length <= 1024) {
        // The dump fetches a fresh copy through the same service.
        world.firmware_sizes.clear();
        world.heap_sizes.clear();
        DumpStructureTable();
        FUZZ_CHECK((world.stdout_bytes > 0) == (table_length > 0), "dump printed %zu bytes for a table of %u",
                   world.stdout_bytes, table_length);
    }

    DetachSequence(Unload::kDynamic);
    FUZZ_CHECK(world.free_calls == 0 && world.unmap_args.empty(), "detach released what was never bound");
    FUZZ_CHECK(world.heap_live == 0, "%u plain-heap blocks outlive the unload", world.heap_live);
    FUZZ_CHECK(LiveBlockCount() == 0, "%zu blocks outlive the unload", LiveBlockCount());
    fuzz::CheckQueries();

    fuzz::LeaveWorld();
    FUZZ_CHECK(LiveBlockCount() == 0, "%zu blocks outlive the reset", LiveBlockCount());
    return 0;
}
