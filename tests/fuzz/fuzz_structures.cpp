// The fuzzers' checks of the code lists (the typed records of
// kDetailRecords, and the StructureRecord of every structure) and of their
// query codes.  The fields are checked from the field lists; what a field
// must hold (the structure's bytes inside its Length, its own strings) is
// the model's.
#include <cstring>

#include "decode/decode.h"
#include "fuzz_support.h"
#include "quorvix.h"

namespace quorvix::fuzz {
namespace {


// The records of list, following the links, with its tail checked.
std::vector<const uint8_t *> Follow(unsigned list, size_t limit) {
    std::vector<const uint8_t *> out;
    // The limit check runs before each push, so a link that loops back ends in a failed check
    // instead of an endless loop. The ceiling is the number of structures in the table, since a
    // structure adds at most one record to a list.
    for (const uint8_t *r = g_decode.heads[list]; r; r = ListLink(list, r)) {
        FUZZ_CHECK(out.size() < limit, "list %u: longer than the table allows", list);
        out.push_back(r);
    }
    // An empty list must have a null tail as well, so a stale tail is caught.
    FUZZ_CHECK(g_decode.tails[list] == (out.empty() ? nullptr : out.back()), "list %u: tail is not the last", list);
    return out;
}

// The string reference that string number n of structure s must give.
uintptr_t OwnString(const Model &m, const ModelStructure &s, uint8_t n) {
    // String numbers start at 1: with two strings, number 2 gives strings[1], while 0 and 3 both
    // give a null reference. Strings of earlier structures do not count here, unlike in the slots
    // that CheckRecords keeps for the type records.
    return n != 0 && n <= s.strings.size() ? Address(m.base) + s.strings[n - 1u] : 0;
}

void CheckDetail(const Model &m, const ModelStructure &s, const RecordSpec &record, const uint8_t *rec) {
    for (uint8_t i = 0; i < record.field_count; ++i) {
        const FieldSpec &f = record.fields[i];
        const uint32_t end = static_cast<uint32_t>(f.structure_offset) + f.width;
        // A field is copied only when it lies wholly inside the structure's Length. With Length
        // 18, a two-byte field at offset 17 ends at 19, so both of its bytes must be 0, not just
        // the second.
        const bool inside = end <= s.length;
        if (f.kind == FieldKind::kString) {
            // A string number is a single byte, so only its own offset has to be inside Length;
            // past that the number counts as 0 and the reference must be null.
            const uint8_t n = f.structure_offset < s.length ? m.base[s.pos + static_cast<uint32_t>(f.structure_offset)] : 0;
            const uintptr_t got = Ref(rec + f.record_offset);
            FUZZ_CHECK(got == OwnString(m, s, n), "type %u at %u: %s is %llX for string %u", s.type, s.pos, f.name,
                       Hex(got), n);
            CheckStringReference(m, got, f.name);
        } else {
            for (uint32_t b = 0; b < f.width; ++b) {
                const uint8_t want = inside ? m.base[s.pos + static_cast<uint32_t>(f.structure_offset) + b] : 0;
                FUZZ_CHECK(rec[f.record_offset + b] == want, "type %u at %u: %s byte %u is %02X, expected %02X", s.type,
                           s.pos, f.name, b, rec[f.record_offset + b], want);
            }
        }
    }
}

void CheckStructure(const Model &m, const ModelStructure &s, const WalkOutcome &outcome, size_t k,
                    const uint8_t *rec) {
    FUZZ_CHECK(std::memcmp(rec, m.base + s.pos, 4) == 0, "StructureRecord header differs at %u", s.pos);
    const uintptr_t formatted = Ref(rec + offsetof(StructureRecord, Formatted));
    FUZZ_CHECK(formatted == Address(m.base) + s.pos, "StructureRecord at %u: Formatted %llX", s.pos, Hex(formatted));
    // BuildModel accepts a structure only when its closing pair of NULs, at or after the formatted
    // area, is inside the table, so this holds for each structure of the model.
    FUZZ_CHECK(s.pos + s.length <= m.length, "StructureRecord at %u: Formatted runs past the table", s.pos);
    const uint8_t count = rec[offsetof(StructureRecord, StringCount)];
    FUZZ_CHECK(count == s.strings.size(), "StructureRecord at %u: %u strings, expected %zu", s.pos, count,
               s.strings.size());
    const uintptr_t array = Ref(rec + offsetof(StructureRecord, Strings));
    // The count was compared above, so it must be right even when the array could not be
    // allocated.
    if (!outcome.Made(k, Step::kStrings)) {
        FUZZ_CHECK(array == 0, "StructureRecord at %u: string array set although its allocation failed", s.pos);
        return;
    }
    // A structure without strings needs an array address too: PredictWalk books one address-sized
    // piece for it.
    FUZZ_CHECK(array != 0, "StructureRecord at %u: no string array", s.pos);
    for (uint32_t i = 0; i < count; ++i) {
        const uintptr_t got = Ref(PointerFrom<const uint8_t>(array) + sizeof(const char *) * i);
        FUZZ_CHECK(got == Address(m.base) + s.strings[i], "StructureRecord at %u: string %u is %llX", s.pos, i + 1,
                   Hex(got));
        CheckStringReference(m, got, "StructureRecord string");
    }
}

}  // namespace

// The lists are collected first, then the structures are replayed in table order with one cursor
// per list. For structures of types 1, 2, 1 the type 1 list must hold the first and the third, in
// that order, so a missing, extra or misplaced record fails.
void CheckCodeLists(const Model &m, const WalkOutcome &outcome) {
    const size_t limit = m.structures.size();
    std::vector<const uint8_t *> details[kDetailRecordCount];
    std::vector<const uint8_t *> structures[kStructureTypeCount];
    for (unsigned i = 0; i < kDetailRecordCount; ++i) details[i] = Follow(kDetailList + i, limit);
    for (unsigned t = 0; t < kStructureTypeCount; ++t) structures[t] = Follow(kStructureList + t, limit);

    size_t seen_detail[kDetailRecordCount] = {};
    size_t seen[kStructureTypeCount] = {};
    // visited includes the structure at which an allocation failed, so Made has to be asked for
    // each step.
    for (size_t k = 0; k < outcome.visited; ++k) {
        const ModelStructure &s = m.structures[k];
        for (unsigned i = 0; i < kDetailRecordCount; ++i) {
            if (kDetailRecords[i].type != s.type || !outcome.Made(k, Step::kDetail)) continue;
            FUZZ_CHECK(seen_detail[i] < details[i].size(), "type %u at %u has no record of code %X", s.type, s.pos,
                       kDetailRecords[i].code);
            const uint8_t *rec = details[i][seen_detail[i]++];
            CheckDetail(m, s, kDetailRecords[i], rec);
        }
        if (!outcome.Made(k, Step::kStructure)) continue;
        FUZZ_CHECK(seen[s.type] < structures[s.type].size(), "structure at %u (type %u) has no StructureRecord", s.pos,
                   s.type);
        CheckStructure(m, s, outcome, k, structures[s.type][seen[s.type]++]);
    }
    // A cursor short of its list's end means the library made a record that no structure accounts
    // for.
    for (unsigned i = 0; i < kDetailRecordCount; ++i)
        FUZZ_CHECK(seen_detail[i] == details[i].size(), "code %X: more records than structures", kDetailRecords[i].code);
    for (unsigned t = 0; t < kStructureTypeCount; ++t)
        FUZZ_CHECK(seen[t] == structures[t].size(), "type %u: more StructureRecords than structures", t);
}

void CheckCodeListQueries() {
    uint8_t out[kQueryBuffer];
    // The library's own record: always there, at exactly its size.
    std::memset(out, kQueryFill, sizeof out);
    // The count is preset to a fill value, so a call that leaves it alone can be told from one
    // that writes 0.
    uint32_t count = kCountFill;
    FUZZ_CHECK(VEXOIoControl(VEXO_QUERY_LIBRARY_INFO, nullptr, 0, out, sizeof(LibraryInfoRecord), &count) == 1 &&
                   count == sizeof(LibraryInfoRecord) && Untouched(out, sizeof(LibraryInfoRecord), kQueryFill),
               "code 0x100 answered with count %08X", count);
    FUZZ_CHECK(out[0] == QUORVIX_VERSION_MAJOR && out[1] == QUORVIX_VERSION_MINOR && out[2] == QUORVIX_VERSION_PATCH,
               "code 0x100: version %u.%u.%u", out[0], out[1], out[2]);

    std::vector<uint32_t> codes;
    for (const RecordSpec &r : kDetailRecords) codes.push_back(r.code);
    for (uint32_t t = 0; t < kStructureTypeCount; ++t) codes.push_back(VEXO_QUERY_STRUCTURE(t));
    codes.push_back(VEXO_QUERY_LIBRARY_INFO);
    for (uint32_t code : codes) {
        const uint32_t size = RecordForCode(code)->size;
        // The size must match exactly: one byte less or more is refused, and neither the buffer
        // nor the count may change.
        for (uint32_t wrong : {0u, size - 1, size + 1}) {
            std::memset(out, kQueryFill, sizeof out);
            count = kCountFill;
            const int r = VEXOIoControl(code, nullptr, 0, out, wrong, &count);
            FUZZ_CHECK(r == 0 && count == kCountFill && Untouched(out, 0, kQueryFill), "code %X, size %u: answered %d",
                       code, wrong, r);
        }
        if (code == VEXO_QUERY_LIBRARY_INFO) continue;
        // A query answers with the head of its list, so only the first record is compared, over
        // its full size.
        const uint8_t *rec = g_decode.heads[ListOfCode(code)];
        std::memset(out, kQueryFill, sizeof out);
        count = kCountFill;
        const int r = VEXOIoControl(code, nullptr, 0, out, size, &count);
        if (rec) {
            FUZZ_CHECK(r == 1 && count == size && std::memcmp(out, rec, size) == 0 && Untouched(out, size, kQueryFill),
                       "code %X: answered %d, count %u", code, r, count);
        } else {
            FUZZ_CHECK(r == 0 && count == kCountFill && Untouched(out, 0, kQueryFill),
                       "code %X without a record: answered %d", code, r);
        }
    }
}

}  // namespace quorvix::fuzz
