// Fuzz target: the decoding core.  The input is a structure table, walked
// as the firmware-table source hands it over; then every record is checked
// against an independent model of the table, every query code is asked,
// and every string a record references is read to its NUL.
#include <cstddef>
#include <cstdint>

#include "decode/decode.h"
#include "fuzz_support.h"
#include "lifecycle/sequence.h"

using namespace quorvix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    ResetLibraryState();
    WalkStructureTable(data, length);

    const fuzz::Model model = fuzz::BuildModel(data, length);
    fuzz::CheckRecords(model, fuzz::PredictWalk(model, 0));
    FUZZ_CHECK(g_decode.entry_point == nullptr, "the walk made an entry-point record");
    fuzz::CheckQueries();

    ResetLibraryState();
    FUZZ_CHECK(LiveBlockCount() == 0, "%zu blocks outlive the reset", LiveBlockCount());
    return 0;
}
