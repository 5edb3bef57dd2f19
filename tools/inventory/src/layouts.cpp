/*
 * Builds the tool's record layouts from the library's field lists and finds them by query code.
 * ShownAs reduces the library's field kinds to those the tool can show, MakeLayout converts one
 * record, and Layouts gathers them all once for LayoutForCode to search. Two small functions
 * derive array sizes from a structure's Length.
 */
#include "layouts.h"

namespace inventory {
namespace {

// How the tool shows a field of each kind the library makes.
FieldKind ShownAs(quorvix::FieldKind kind) {
    using K = quorvix::FieldKind;
    switch (kind) {
    case K::kInteger: return FieldKind::kInteger;
    case K::kBytes: return FieldKind::kBytes;
    // Shown as a run of bytes because the tool's integers hold at most 4.
    case K::kQword: return FieldKind::kBytes;
    case K::kChars: return FieldKind::kChars;
    case K::kString: return FieldKind::kString;
    case K::kTableAddress: return FieldKind::kTableAddress;
    case K::kBiosExtension: return FieldKind::kExtension;
    case K::kHandleArray: return FieldKind::kHandleArray;
    case K::kStringArray: return FieldKind::kStringArray;
    case K::kFormatted: return FieldKind::kTableAddress;
    case K::kStringCount: return FieldKind::kInteger;
    case K::kLibrary: return FieldKind::kInteger;
    }
    // Reached only by a value outside the cases above.
    return FieldKind::kInteger;
}

// The name pointers are copied, not the text, so the library's lists must outlive the layouts.
RecordLayout MakeLayout(const quorvix::RecordSpec &record, uint32_t code, int type) {
    RecordLayout layout{code, type, record.record_name, record.structure_name, record.size, record.link_offset, {}};
    for (uint8_t i = 0; i < record.field_count; ++i) {
        const quorvix::FieldSpec &f = record.fields[i];
        layout.fields.push_back({f.name, f.record_offset, f.width, f.structure_offset, ShownAs(f.kind), f.names});
    }
    return layout;
}

// Codes 1 to 17, 0x100 and the detail codes, in that order, then the
// StructureRecords of types 0 to 255.
const std::vector<RecordLayout> &Layouts() {
    // Built on the first call and never changed afterwards, so pointers from LayoutForCode stay
    // valid and records can keep them.
    static const std::vector<RecordLayout> layouts = [] {
        std::vector<RecordLayout> all;
        all.push_back(MakeLayout(quorvix::kEntryPointRecord, quorvix::kEntryPointRecord.code, -1));
        for (const quorvix::RecordSpec &r : quorvix::kTypeRecords) all.push_back(MakeLayout(r, r.code, r.type));
        all.push_back(MakeLayout(quorvix::kLibraryInfoRecord, quorvix::kLibraryInfoRecord.code, -1));
        for (const quorvix::RecordSpec &r : quorvix::kDetailRecords) all.push_back(MakeLayout(r, r.code, r.type));
        // One record description serves every structure type; only code and type differ, so type
        // 17 gets code 0x211.
        for (uint32_t t = 0; t < quorvix::kStructureTypeCount; ++t)
            all.push_back(MakeLayout(quorvix::kStructureRecord, quorvix::kStructureRecord.code + t,
                                     static_cast<int>(t)));
        return all;
    }();
    return layouts;
}

}  // namespace

const RecordLayout *LayoutForCode(uint32_t code) {
    for (const RecordLayout &layout : Layouts()) {
        if (layout.code == code) return &layout;
    }
    return nullptr;
}

// Length 19 gives 2 handles and an odd last byte is dropped. Without the test a length below 15
// would wrap to a huge count.
uint32_t HandleCount(uint8_t length) { return length < 15 ? 0u : (length - 15u) / 2u; }

// Length 20 gives 2 bytes; 18 or less gives none.
uint32_t ExtensionCount(uint8_t length) { return length > 18 ? length - 18u : 0u; }

}  // namespace inventory
