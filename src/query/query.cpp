// VEXOIoControl: copies one record out to the caller.
#include <cstring>

#include "decode/decode.h"
#include "quorvix.h"

namespace {

constexpr uint32_t kProcessorType = 4;

}  // namespace

extern "C" int VEXO_CDECL VEXOIoControl(uint32_t code, const void * /*in*/, uint32_t /*in_size*/,
                                        void *out, uint32_t out_size, uint32_t *count) {
    using namespace quorvix;
    if (!count || !out) return 0;
    const RecordSpec *record = RecordForCode(code);
    if (!record) {
        *count = 0;
        return 0;
    }
    const uint32_t size = record->size;
    if (out_size != size) return 0;
    auto *dst = static_cast<uint8_t *>(out);
    if (code == VEXO_QUERY_LIBRARY_INFO) {
        // Always present once the library is loaded.
        BuildLibraryInfo(dst);
        *count = size;
        return 1;
    }
    const int list = ListOfCode(code);
    const uint8_t *rec = list < 0 ? g_decode.entry_point : g_decode.heads[list];
    if (!rec) return 0;

    if (code != VEXO_QUERY_PROCESSOR) {
        std::memcpy(dst, rec, size);
        *count = size;
        return 1;
    }

    // Processor: the caller's Link value names an optional second buffer.
    const uint32_t link_at = LinkOffset(kProcessorType);
    uint8_t *second_buffer = PointerFrom<uint8_t>(GetAddress(dst + link_at));
    std::memcpy(dst, rec, link_at);
    const uint8_t *second = RecordLink(kProcessorType, rec);
    if (second && second_buffer) std::memcpy(second_buffer, second, size);
    *count = size;
    return 1;
}
