// Fuzz target: the BIOS-area source, through the real attach and detach
// sequences with a fake companion library.  The input is
//
//   byte 0      bit 0: NT (else a Windows 9x answer, which is served the
//               same way); bit 1: GetVersionExA fails;
//               bit 2: no companion library; bit 3: no VXHW_NT_MapMemory;
//               bit 4: no VXHW_NT_UnMapMemory; bits 5, 6, 7: map call 0
//               (the BIOS area), 1 and 2 (the table) fail
//   byte 1      allocation that fails (0: none)
//   64 KiB      the BIOS area at physical 0xF0000 (0 past the input's end)
//   the rest    a table region, placed at the table address of the first
//               "_DMI_" anchor of the area and lying over the area where
//               the two meet
//
// Every map call returns a block of exactly the requested length, so any
// read past a mapping is caught.  The detach is a dynamic unload's: it
// must give back every block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "aids/aids.h"
#include "decode/decode.h"
#include "fuzz_support.h"
#include "lifecycle/sequence.h"
#include "sources/sources.h"

using namespace quorvix;

namespace {

constexpr size_t kControl = 2;
constexpr uint32_t kArea = 0x10000;

bool AnchorAt(const uint8_t *area, uint32_t length, uint32_t off) {
    return off + 5 <= length && std::memcmp(area + off, "_DMI_", 5) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kControl) return 0;
    const uint8_t flags = data[0];
    const uint32_t fail_at = data[1];
    const uint8_t *area = data + kControl;
    const uint32_t area_length = static_cast<uint32_t>(size - kControl < kArea ? size - kControl : kArea);

    fuzz::FakeWorld world;
    world.version_fails = (flags & 2u) != 0;
    world.version = (flags & 1u) ? VersionInfo{5, 1, 2600, kPlatformNt} : VersionInfo{4, 10, 2222, 1};
    world.companion = (flags & 4u) == 0;
    world.export_map = (flags & 8u) == 0;
    world.export_unmap = (flags & 16u) == 0;
    world.map_failures = flags >> 5;
    world.area = area;
    world.area_length = area_length;
    world.region = area + area_length;
    world.region_length = static_cast<uint32_t>(size - kControl - area_length);
    for (uint32_t off = 0; off < 0xFFFF; off += 16) {
        if (AnchorAt(area, area_length, off)) {
            world.region_at = off + 12 <= area_length ? fuzz::Le32(area + off + 8) : 0;
            break;
        }
    }

    fuzz::EnterWorld(&world);
    fuzz::InstallFailingAllocator(fail_at);
    const bool attached = AttachSequence();

    const bool bound = world.companion && world.export_map && world.export_unmap;
    uintptr_t area_mapping = 0;
    if (!world.companion) {
        FUZZ_CHECK(!attached && world.messages.size() == 1 &&
                       world.messages[0] == "Can't Load VEXOHWIO.DLL|QUORVIX.DLL",
                   "missing companion: attach %d, %zu messages", attached, world.messages.size());
    } else if (!bound) {
        FUZZ_CHECK(!attached && world.messages.size() == 1 &&
                       world.messages[0] == "VEXOHWIO.DLL is Incorrect|QUORVIX.DLL",
                   "incomplete companion: attach %d, %zu messages", attached, world.messages.size());
    }
    if (!bound) {
        FUZZ_CHECK(world.map_calls == 0, "map called without a complete companion");
        fuzz::CheckEmpty();
    } else {
        // The area as the library reads it: the 0xFFFE mapped bytes, whatever
        // the platform answer.
        FUZZ_CHECK(world.map_calls >= 1 && world.map_args[0] == 0xF0000 && world.map_args[1] == 0xFFFE,
                   "the BIOS area was not mapped as 0xF0000, 0xFFFE");
        area_mapping = world.map_args[2];
        const bool readable = area_mapping != 0;
        const uint32_t view = 0xFFFEu;
        auto area_byte = [&](uint32_t i) -> uint8_t { return i < view ? world.At(0xF0000ull + i) : 0; };
        int at = -1;
        for (uint32_t off = 0; readable && off < 0xFFFF; off += 16) {
            bool match = true;
            for (uint32_t k = 0; k < 5; ++k) match = match && area_byte(off + k) == "_DMI_"[k];
            if (match) {
                at = static_cast<int>(off);
                break;
            }
        }
        const uint8_t *ep = g_decode.entry_point;
        if (!readable) {
            FUZZ_CHECK(attached && world.messages.empty() && world.map_calls == 1, "unreadable area");
            fuzz::CheckEmpty();
        } else if (at < 0) {
            FUZZ_CHECK(attached && world.messages.size() == 1 &&
                           world.messages[0] == "Can't find DMI Entry Point|QUORVIX.DLL",
                       "no anchor: attach %d, %zu messages", attached, world.messages.size());
            fuzz::CheckEmpty();
        } else if (fail_at == 1) {
            FUZZ_CHECK(!attached && world.messages.empty() && world.map_calls == 1u,
                       "entry-point allocation failed: attach %d", attached);
            fuzz::CheckEmpty();
        } else {
            FUZZ_CHECK(ep != nullptr, "anchor at %d but no entry-point record", at);
            const uint32_t off = static_cast<uint32_t>(at);
            // The entry point's bytes 0 to 7 and 12 to 14, each at its field of
            // the record at this width (the table address is checked below).
            for (uint32_t i = 0; i < 8; ++i) FUZZ_CHECK(ep[i] == area_byte(off + i), "entry-point record byte %u", i);
            for (uint32_t i = 0; i < 2; ++i) {
                FUZZ_CHECK(ep[offsetof(EntryPointRecord, NumberOfStructures) + i] == area_byte(off + 12 + i),
                           "entry-point record: structure count byte %u", i);
            }
            FUZZ_CHECK(ep[offsetof(EntryPointRecord, BcdRevision)] == area_byte(off + 14),
                       "entry-point record: BCD revision");
            const uint32_t l = area_byte(off + 6) | (static_cast<uint32_t>(area_byte(off + 7)) << 8);
            uint32_t a = 0;
            for (uint32_t i = 0; i < 4; ++i) a |= static_cast<uint32_t>(area_byte(off + 8 + i)) << (8 * i);

            uintptr_t table = 0;
            std::string expected_message;
            const uint32_t r = a & 0xFFFF;
            FUZZ_CHECK(world.map_calls >= 2 && world.map_args[3] == a - r && world.map_args[4] == l + r,
                       "first table map not at the 64 KiB boundary below %08X", a);
            if (world.map_args[5]) {
                FUZZ_CHECK(world.map_calls == 2, "a second table map after a good first one");
                table = world.map_args[5] + r;
            } else {
                FUZZ_CHECK(world.map_calls == 3 && world.map_args[6] == a && world.map_args[7] == l,
                           "second table map not at %08X, %04X", a, l);
                table = world.map_args[8];
                if (!table) expected_message = "VXHW_NT_MapMemory failed|VxInsHelp";
            }
            const uintptr_t got = fuzz::Ref(ep + offsetof(EntryPointRecord, StructureTableAddress));
            FUZZ_CHECK(got == table, "entry-point table address %llX, expected %llX", fuzz::Hex(got),
                       fuzz::Hex(table));
            FUZZ_CHECK(expected_message.empty() ? world.messages.empty()
                                                : world.messages.size() == 1 && world.messages[0] == expected_message,
                       "%zu messages", world.messages.size());

            const uint8_t *t = PointerFrom<const uint8_t>(table);
            for (uint32_t i = 0; t && i < l; ++i) {
                FUZZ_CHECK(t[i] == world.At(static_cast<uint64_t>(a) + i), "table byte %u is not physical %08X + %u",
                           i, a, i);
            }
            const fuzz::Model model = fuzz::BuildModel(t, t ? l : 0);
            const fuzz::WalkOutcome outcome = fuzz::PredictWalk(model, fail_at > 1 ? fail_at - 1 : 0);
            FUZZ_CHECK(attached == !outcome.Failed(), "attach answered %d", attached);
            fuzz::CheckRecords(model, outcome);
            uint32_t counts[kTypesWithTypeRecord] = {};
            for (size_t d = 0; d < outcome.attempted; ++d) ++counts[model.structures[model.decodable[d]].type];
            for (unsigned i = 0; i < kTypesWithTypeRecord; ++i) {
                FUZZ_CHECK(g_bios.counts[i] == counts[i] && GetStructureCount(static_cast<int32_t>(i)) ==
                                                                static_cast<int32_t>(counts[i]),
                           "type %u counted %u times, expected %u", i, g_bios.counts[i], counts[i]);
            }
        }
    }
    fuzz::CheckQueries();

    const uint32_t maps = world.map_calls;
    DetachSequence(Unload::kDynamic);
    FUZZ_CHECK(LiveBlockCount() == 0, "%zu blocks outlive the unload", LiveBlockCount());
    fuzz::CheckEmpty();
    fuzz::CheckQueries();
    FUZZ_CHECK(world.map_calls == maps, "map called at detach");
    FUZZ_CHECK(world.free_calls == (world.companion ? 1u : 0u), "FreeLibrary called %u times", world.free_calls);
    // The BIOS area, then the table with what its map call returned (the
    // last of the table map calls, when it gave an address).
    const uintptr_t table_mapped = maps >= 2 ? world.map_args[3 * (maps - 1) + 2] : 0;
    if (area_mapping) {
        const std::vector<uintptr_t> unmaps =
            table_mapped ? std::vector<uintptr_t>{area_mapping, table_mapped} : std::vector<uintptr_t>{area_mapping};
        FUZZ_CHECK(world.unmap_args == unmaps, "detach did not unmap the BIOS area and the table once each");
    } else {
        FUZZ_CHECK(world.unmap_args.empty(), "detach unmapped without a BIOS-area mapping");
    }

    fuzz::LeaveWorld();
    FUZZ_CHECK(LiveBlockCount() == 0, "%zu blocks outlive the reset", LiveBlockCount());
    return 0;
}
