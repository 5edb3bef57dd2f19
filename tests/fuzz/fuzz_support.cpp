/*
 * Predicts what the library must build from a structure table, compares its lists and query
 * answers with that, and supplies the fake platform and allocator it runs on. BuildModel parses
 * the table, PredictWalk replays the allocations over the model to find where a failing one ends
 * the walk, and CheckRecords holds the library's state against both. CheckQueries needs no model:
 * it compares answers with the list heads. The fakes take their behaviour from the FakeWorld given
 * to EnterWorld and log calls in it, so it must outlive LeaveWorld. World, mappings and allocation
 * counter are shared by the whole file, so inputs must run one at a time.
 */
#include "fuzz_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "decode/decode.h"
#include "lifecycle/sequence.h"
#include "quorvix.h"
#include "sources/raw_smbios.h"

namespace quorvix::fuzz {

// Prints the broken condition and its details, then aborts, which libFuzzer reports as a crash of
// the current input. It does not return, and callers such as FakeProc rely on that.
void Fail(const char *file, int line, const char *cond, const char *fmt, ...) {
    std::fprintf(stderr, "\n==== invariant violated at %s:%d: %s\n==== ", file, line, cond);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "\n");
    std::abort();
}

// ---- the model --------------------------------------------------------------

Model BuildModel(const uint8_t *base, uint32_t length) {
    Model m;
    m.base = base;
    m.length = length;
    // One flag per table byte, set where a string begins. CheckStringReference uses it to reject a
    // reference into the middle of a string.
    m.string_start.assign(length, false);
    // Positions are 64-bit so that adding a length near the end of a table of almost 4 GiB cannot
    // wrap.
    const uint64_t n = length;
    uint64_t pos = 0;
    while (pos < n) {
        if (n - pos < 4) break;
        const uint8_t len = base[pos + 1];
        // A Length below 4 does not even cover the header, so nothing after it can be located and
        // the parse ends.
        if (len < 4) break;
        // The first pair of NULs at or after the end of the formatted area.
        uint64_t i = pos + len;
        while (i + 1 < n && !(base[i] == 0 && base[i + 1] == 0)) ++i;
        // Without a closing pair of NULs the structure is dropped, and the parse ends with the
        // ones before it.
        if (i + 1 >= n) break;
        ModelStructure s;
        s.pos = static_cast<uint32_t>(pos);
        // The end lies past both NULs. With Length 4 at position 0 and the string "AB" at bytes 4
        // and 5, the pair is at 6 and 7, i is 6 and the end is 8.
        s.end = static_cast<uint32_t>(i + 2);
        s.type = base[pos];
        s.length = len;
        uint64_t p = pos + len;
        // A NUL right after the formatted area means there are no strings, whatever bytes follow
        // it. Later on only the bound ends the loop, because i is the first pair of NULs.
        while (p < i + 1 && base[p] != 0) {
            m.string_start[static_cast<size_t>(p)] = true;
            // A string number is one byte, so string 256 and later ones cannot be referenced by
            // number; their starts are still marked above.
            if (s.strings.size() < 255) s.strings.push_back(static_cast<uint32_t>(p));
            while (base[p] != 0) ++p;
            ++p;
        }
        // The index is taken before the push below, so it is the one this structure is about to
        // get.
        if (s.type < 16) m.decodable.push_back(m.structures.size());
        m.structures.push_back(std::move(s));
        pos = i + 2;
    }
    return m;
}

namespace {

// The types whose record points to a separately allocated array, which costs the walk a second
// allocation.
bool HasArray(uint8_t type) { return type == 5 || type == 11 || type == 12; }
// The typed record of kDetailRecords that a structure of type has, or null.
const RecordSpec *DetailOf(uint8_t type) {
    // PredictWalk books one detail piece per structure, so this relies on kDetailRecords having no
    // more than one entry for a type.
    for (const RecordSpec &r : kDetailRecords) {
        if (r.type == type) return &r;
    }
    return nullptr;
}

}  // namespace

// Counts allocations in the order the walk makes them and stops at number fail_at, counted from 1;
// 0 lets them all succeed. The order of the steps below must match the library's, since one step
// moved or forgotten shifts the predicted failure to another structure.
WalkOutcome PredictWalk(const Model &model, uint32_t fail_at) {
    WalkOutcome o;
    uint32_t used = 0;
    // The next allocation; true when it is the one that fails.
    auto fails = [&](Step step) {
        ++used;
        if (fail_at == 0 || used != fail_at) return false;
        o.failed = step;
        return true;
    };
    // The code lists' records come from chunks of kArenaChunk
    // bytes, each beginning with a link of an address's size; a piece is
    // its size rounded up to an address's size (at least one).  True when
    // the chunk it needs cannot be had.
    constexpr uint32_t kWord = sizeof(void *);
    // No chunk exists at first, so the first piece always costs an allocation. Later pieces cost
    // one only when the current chunk is too full.
    bool chunk = false;
    uint32_t chunk_used = 0;
    auto piece_fails = [&](Step step, uint32_t size) {
        // With 8-byte addresses, sizes 0, 9 and 24 become 8, 16 and 24. The minimum matters for a
        // structure without strings, whose empty array still takes a piece.
        const uint32_t rounded = size < kWord ? kWord : (size + kWord - 1) / kWord * kWord;
        // A piece is not split: with 16 bytes left and 24 needed, the rest of the chunk is given
        // up and a new one is allocated.
        if (!chunk || kArenaChunk - chunk_used < rounded) {
            if (fails(step)) return true;
            chunk = true;
            chunk_used = kWord;
        }
        chunk_used += rounded;
        return false;
    };
    for (const ModelStructure &s : model.structures) {
        // Counted before any allocation, so the structure at which the walk fails is included.
        ++o.visited;
        if (s.type < 16) {
            ++o.attempted;
            if (fails(Step::kRecord)) return o;
            ++o.recorded;
            // The record is already in its list when its array fails, so it stays counted in
            // recorded, and array_missing tells CheckRecords to expect a null array in the last
            // record.
            if (HasArray(s.type) && fails(Step::kArray)) {
                o.array_missing = true;
                return o;
            }
        }
        const RecordSpec *detail = DetailOf(s.type);
        if (detail && piece_fails(Step::kDetail, detail->size)) return o;
        if (piece_fails(Step::kStructure, sizeof(StructureRecord))) return o;
        if (piece_fails(Step::kStrings, static_cast<uint32_t>(s.strings.size() * sizeof(const char *)))) return o;
    }
    return o;
}

namespace {


struct StringField {
    uint8_t structure_offset;
    uint8_t record_offset;
};

// The string fields of each record of codes 2 to 17, from the field lists.
std::vector<StringField> StringFields(uint8_t type) {
    std::vector<StringField> out;
    // The table is indexed by the type itself; CheckRecords passes only types of decodable
    // structures, which are below 16.
    const RecordSpec &r = kTypeRecords[type];
    for (uint8_t i = 0; i < r.field_count; ++i) {
        const FieldSpec &f = r.fields[i];
        if (f.kind == FieldKind::kString)
            out.push_back({static_cast<uint8_t>(f.structure_offset), f.record_offset});
    }
    return out;
}

uint32_t RecordSizeOf(unsigned type) { return kTypeRecords[type].size; }

}  // namespace

// Accepts null, or the address of the first byte of a string inside the table. With a string "ABC"
// at offset 24, a reference to offset 24 passes and one to 25 fails.
void CheckStringReference(const Model &m, uintptr_t ref, const char *what) {
    if (ref == 0) return;
    const uintptr_t base = Address(m.base);
    FUZZ_CHECK(ref >= base && ref - base < m.length, "%s: reference %llX outside the table", what, Hex(ref));
    const uint32_t off = static_cast<uint32_t>(ref - base);
    FUZZ_CHECK(m.string_start[off], "%s: reference to table offset %u is not a string", what, off);
    // The scan cannot leave the table, because BuildModel marks only strings that end at or before
    // the structure's closing NULs.
    const size_t len = std::strlen(reinterpret_cast<const char *>(m.base + off));
    FUZZ_CHECK(len > 0 && off + len < m.length, "%s: string at %u runs past the table", what, off);
}

void CheckRecords(const Model &m, const WalkOutcome &outcome) {
    // The records of each list, following the links.
    std::vector<const uint8_t *> records[16];
    for (unsigned t = 0; t < 16; ++t) {
        const uint8_t *r = g_decode.heads[t];
        while (r) {
            // Stops a list whose links form a loop, which would otherwise never end.
            FUZZ_CHECK(records[t].size() <= outcome.recorded, "type %u: list longer than the table allows", t);
            FUZZ_CHECK(r[0] == t, "type %u list holds a record of type %u", t, r[0]);
            records[t].push_back(r);
            // The link is the last address-sized field of each type record, so it is found from
            // the record's size alone.
            r = PointerFrom<const uint8_t>(Ref(r + RecordSizeOf(t) - sizeof(void *)));
        }
        FUZZ_CHECK(g_decode.tails[t] == (records[t].empty() ? nullptr : records[t].back()),
                   "type %u: tail is not the last record", t);
    }

    // The string addresses by number, as carried from one structure to the next. Entries are
    // overwritten but not cleared: after a structure with three strings, one with a single string
    // that refers to number 3 gets the third string of the earlier one. Entry 0 stays unused, and
    // 255 strings are the most BuildModel lists.
    uintptr_t slots[256] = {};
    size_t seen[16] = {};
    // Reads are bounded by the table, not by the structure's Length, so an offset past a short
    // structure gives the bytes that follow it, and 0 only past the table's end.
    auto byte = [&m](uint32_t pos, uint32_t off) -> uint8_t {
        return static_cast<uint64_t>(pos) + off < m.length ? m.base[pos + off] : 0;
    };
    const uintptr_t base = Address(m.base);

    for (size_t d = 0; d < outcome.recorded; ++d) {
        const ModelStructure &s = m.structures[m.decodable[d]];
        const unsigned t = s.type;
        FUZZ_CHECK(seen[t] < records[t].size(), "structure at %u (type %u) has no record", s.pos, t);
        const uint8_t *rec = records[t][seen[t]++];
        FUZZ_CHECK(std::memcmp(rec, m.base + s.pos, 4) == 0, "record header differs from structure at %u", s.pos);

        // Type 4 starts from empty slots, so its numbers cannot reach strings of earlier
        // structures. Types 5 and 15 leave the slots as they were, for the structures after them.
        if (t == 4) std::memset(slots, 0, sizeof slots);
        if (t != 5 && t != 15) {
            for (size_t i = 0; i < s.strings.size(); ++i) slots[i + 1] = base + s.strings[i];
        }
        for (const StringField &f : StringFields(s.type)) {
            const uint8_t number = byte(s.pos, f.structure_offset);
            const uintptr_t expected = number ? slots[number] : 0;
            const uintptr_t got = Ref(rec + f.record_offset);
            FUZZ_CHECK(got == expected, "type %u at %u: string %u at record byte %u is %llX, expected %llX", t,
                       s.pos, number, f.record_offset, Hex(got), Hex(expected));
            CheckStringReference(m, got, "string field");
        }
        // The walk ends at the first failed allocation, so only the last record can lack its
        // array.
        const bool last = d + 1 == outcome.recorded;
        if (t == 0) {
            const uintptr_t ext = Ref(rec + offsetof(BiosRecord, CharacteristicsExtension));
            // The extension address is set only when Length covers byte 0x12: Length 0x12 gives
            // null, 0x13 gives the address of that byte.
            FUZZ_CHECK(ext == (s.length > 0x12 ? base + s.pos + 0x12 : 0), "type 0 at %u: extension %llX", s.pos,
                       Hex(ext));
        } else if (t == 5) {
            const uintptr_t array = Ref(rec + offsetof(MemoryControllerRecord, MemoryModuleConfigurationHandles));
            if (last && outcome.array_missing) {
                FUZZ_CHECK(array == 0, "type 5 at %u: handle array set although its allocation failed", s.pos);
            } else {
                FUZZ_CHECK(array != 0, "type 5 at %u: no handle array", s.pos);
                // Handles are two bytes each from offset 15, and their number follows from Length
                // alone: Length 20 gives 2 and ignores the odd byte. The test for less than 15
                // keeps the unsigned subtraction from wrapping.
                const uint32_t n = s.length < 15 ? 0 : (s.length - 15u) / 2u;
                const uint8_t *h = PointerFrom<const uint8_t>(array);
                FUZZ_CHECK(n == 0 || std::memcmp(h, m.base + s.pos + 15, n * 2u) == 0,
                           "type 5 at %u: handles differ", s.pos);
            }
        } else if (t == 11 || t == 12) {
            const uint8_t count = byte(s.pos, 4);
            FUZZ_CHECK(rec[4] == count, "type %u at %u: Count %u, expected %u", t, s.pos, rec[4], count);
            // The offset in OemStringsRecord serves both types, so the type 12 record must keep
            // its array at the same place.
            const uintptr_t array = Ref(rec + offsetof(OemStringsRecord, Strings));
            if (last && outcome.array_missing) {
                FUZZ_CHECK(array == 0, "type %u at %u: string array set although its allocation failed", t, s.pos);
            } else {
                FUZZ_CHECK(array != 0, "type %u at %u: no string array", t, s.pos);
                const uint8_t *a = PointerFrom<const uint8_t>(array);
                // The array has Count entries even when the structure has fewer strings. With
                // Count 3 and two strings, the last entry is whatever slots[3] still holds,
                // possibly null.
                for (uint32_t i = 0; i < count; ++i) {
                    const uintptr_t got = Ref(a + sizeof(const char *) * i);
                    FUZZ_CHECK(got == slots[i + 1], "type %u at %u: array entry %u is %llX, expected %llX", t, s.pos,
                               i, Hex(got), Hex(slots[i + 1]));
                    CheckStringReference(m, got, "string array");
                }
            }
        }
    }
    for (unsigned t = 0; t < 16; ++t) {
        FUZZ_CHECK(seen[t] == records[t].size(), "type %u: %zu records for %zu structures", t, records[t].size(),
                   seen[t]);
    }
    // Structures of type 16 and above count here as well, although they have no type record.
    FUZZ_CHECK(g_decode.visited == outcome.visited, "the walk visited %u structures, expected %zu",
               g_decode.visited, outcome.visited);
    CheckCodeLists(m, outcome);
}

void CheckEmpty() {
    FUZZ_CHECK(g_decode.entry_point == nullptr, "an entry-point record exists");
    for (unsigned l = 0; l < kListCount; ++l) FUZZ_CHECK(g_decode.heads[l] == nullptr, "list %u has records", l);
}

// ---- the queries --------------------------------------------------------------

namespace {

constexpr uint8_t kFill = kQueryFill;
// Differs from the first fill, so bytes that land in the wrong one of the two buffers show up.
constexpr uint8_t kSecondFill = 0xC3;
constexpr size_t kBuffer = kQueryBuffer;

}  // namespace

// True when the bytes from index from to the end hold fill. The buffer must have kBuffer bytes,
// whatever size the query was given.
bool Untouched(const uint8_t *b, size_t from, uint8_t fill) {
    for (size_t i = from; i < kBuffer; ++i) {
        if (b[i] != fill) return false;
    }
    return true;
}

namespace {

const uint8_t *RecordOf(uint32_t code) {
    // Code 1 is the entry point; codes 2 to 17 map to types 0 to 15, so code 6 is the processor
    // list, type 4. Other codes must not be passed.
    return code == 1 ? g_decode.entry_point : g_decode.heads[code - 2];
}

uint32_t SizeOf(uint32_t code) { return RecordForCode(code)->size; }

constexpr uint32_t kCpu = sizeof(ProcessorRecord);
constexpr uint32_t kCpuLink = offsetof(ProcessorRecord, Link);

// Code 6 reads the Link field of the caller's buffer before answering: it holds the address of a
// second buffer for the second processor, or null. Both cases are run, and the field must come
// back unchanged.
void CheckProcessorQuery(bool with_second) {
    const uint8_t *rec = g_decode.heads[4];
    uint8_t out[kBuffer], second[kBuffer];
    std::memset(out, kFill, sizeof out);
    std::memset(second, kSecondFill, sizeof second);
    const uintptr_t v = with_second ? Address(second) : 0;
    std::memcpy(out + kCpuLink, &v, sizeof v);
    uint32_t count = kCountFill;
    const int r = VEXOIoControl(6, nullptr, 0, out, kCpu, &count);
    FUZZ_CHECK(Untouched(out, kCpu, kFill), "code 6 wrote past its %u bytes", kCpu);
    if (!rec) {
        uint8_t expected[kBuffer];
        std::memset(expected, kFill, sizeof expected);
        // The expected buffer needs the link value as well, since it was stored before the call
        // and a refused query must leave it there.
        std::memcpy(expected + kCpuLink, &v, sizeof v);
        FUZZ_CHECK(r == 0 && count == kCountFill, "code 6 without processors answered %d, count %08X", r, count);
        FUZZ_CHECK(std::memcmp(out, expected, kBuffer) == 0, "code 6 without processors wrote the buffer");
        FUZZ_CHECK(Untouched(second, 0, kSecondFill), "code 6 without processors wrote the second buffer");
        return;
    }
    FUZZ_CHECK(r == 1 && count == kCpu, "code 6 answered %d, count %u", r, count);
    // The comparison stops at the link, where the answer keeps the caller's value instead of the
    // record's.
    FUZZ_CHECK(std::memcmp(out, rec, kCpuLink) == 0, "code 6: the bytes before the link differ from the first record");
    FUZZ_CHECK(Ref(out + kCpuLink) == v, "code 6: the caller's link value was not kept");
    const uint8_t *next = PointerFrom<const uint8_t>(Ref(rec + kCpuLink));
    if (next && with_second) {
        // The second buffer receives the whole record, its own link included.
        FUZZ_CHECK(std::memcmp(second, next, kCpu) == 0, "code 6: second buffer is not the second record");
        FUZZ_CHECK(Untouched(second, kCpu, kSecondFill), "code 6 wrote past the second buffer's %u bytes", kCpu);
    } else {
        FUZZ_CHECK(Untouched(second, 0, kSecondFill), "code 6: second buffer written without a second record");
    }
}

}  // namespace

void CheckQueries() {
    uint8_t out[kBuffer];
    for (uint32_t code = 1; code <= 17; ++code) {
        const uint32_t size = SizeOf(code);
        const uint8_t *rec = RecordOf(code);
        // Wrong sizes write nothing, not even the count.
        for (uint32_t wrong : {0u, size - 1, size + 1}) {
            std::memset(out, kFill, sizeof out);
            uint32_t count = kCountFill;
            const int r = VEXOIoControl(code, nullptr, 0, out, wrong, &count);
            FUZZ_CHECK(r == 0 && count == kCountFill && Untouched(out, 0, kFill),
                       "code %u, size %u: answered %d, count %08X", code, wrong, r, count);
        }
        // The fill pattern in the link field would be taken as the address of a second buffer, so
        // the good size of code 6 is left to CheckProcessorQuery.
        if (code == 6) continue;
        std::memset(out, kFill, sizeof out);
        uint32_t count = kCountFill;
        // The input pointer and its length of 12345 are there to show that the query ignores them.
        const int r = VEXOIoControl(code, &count, 12345, out, size, &count);
        if (rec) {
            FUZZ_CHECK(r == 1 && count == size, "code %u: answered %d, count %u", code, r, count);
            FUZZ_CHECK(std::memcmp(out, rec, size) == 0, "code %u: delivered bytes differ", code);
            FUZZ_CHECK(Untouched(out, size, kFill), "code %u wrote past its %u bytes", code, size);
        } else {
            FUZZ_CHECK(r == 0 && count == kCountFill && Untouched(out, 0, kFill),
                       "code %u without a record: answered %d, count %08X", code, r, count);
        }
        // A null count or buffer answers 0 and writes nothing.
        uint32_t c2 = kCountFill;
        FUZZ_CHECK(VEXOIoControl(code, nullptr, 0, nullptr, size, &c2) == 0 && c2 == kCountFill,
                   "code %u with a null buffer", code);
        std::memset(out, kFill, sizeof out);
        FUZZ_CHECK(VEXOIoControl(code, nullptr, 0, out, size, nullptr) == 0 && Untouched(out, 0, kFill),
                   "code %u with a null count", code);
    }
    CheckProcessorQuery(false);
    CheckProcessorQuery(true);
    CheckCodeListQueries();
    // Unknown codes answer 0 but do set the count to 0, unlike a known code with a wrong size,
    // which leaves it alone.
    for (uint32_t code : {0u, 18u, 0xFFu, 0x101u, 0x1FFu, 0x300u, 0x80000000u, 0xFFFFFFFFu}) {
        std::memset(out, kFill, sizeof out);
        uint32_t count = kCountFill;
        const int r = VEXOIoControl(code, nullptr, 0, out, 39, &count);
        FUZZ_CHECK(r == 0 && count == 0 && Untouched(out, 0, kFill), "code %08X: answered %d, count %08X", code, r,
                   count);
    }
}

// ---- allocation ---------------------------------------------------------------

namespace {

uint32_t g_fail_at = 0;
uint32_t g_allocations = 0;

void *FailingAllocate(size_t size) {
    // The counter is raised before the comparison, so the first allocation is number 1 and a
    // g_fail_at of 0 fails none.
    if (++g_allocations == g_fail_at) return nullptr;
    return std::malloc(size);
}
void FailingRelease(void *block) { std::free(block); }
const Allocator kFailing = {FailingAllocate, FailingRelease};

}  // namespace

void InstallFailingAllocator(uint32_t fail_at) {
    g_fail_at = fail_at;
    // Counting starts afresh here, so the targets install the allocator right before the attach to
    // make fail_at count from its first allocation.
    g_allocations = 0;
    SetAllocator(&kFailing);
}

void RemoveFailingAllocator() { SetAllocator(nullptr); }

// ---- the fake platform ----------------------------------------------------------

namespace {

FakeWorld *g_world = nullptr;
// The blocks handed out as mappings. They are freed in LeaveWorld, not by FakeUnmap, which only
// logs the address.
std::vector<uint8_t *> g_mappings;
int g_companion_token = 0;

// Copies physical [address, address + length) into dst.
void Fill(uint8_t *dst, uint32_t address, uint32_t length) {
    const FakeWorld &w = *g_world;
    std::memset(dst, 0, length);
    auto overlay = [&](const uint8_t *src, uint64_t start, uint64_t size) {
        const uint64_t a0 = address, a1 = a0 + length;
        const uint64_t lo = a0 > start ? a0 : start;
        // Copies just the overlap of the request and the source. For the area of 0x10000 bytes and
        // a request of 0xFFFE at 0xF0000, hi is 0xFFFFE and 0xFFFE bytes are copied.
        const uint64_t hi = a1 < start + size ? a1 : start + size;
        if (lo < hi) std::memcpy(dst + (lo - a0), src + (lo - start), static_cast<size_t>(hi - lo));
    };
    overlay(w.area, 0xF0000, w.area_length);
    // Laid down last so that the region wins where it meets the area. FakeWorld::At tests the
    // region first for the same result, and the two must agree.
    overlay(w.region, w.region_at, w.region_length);
}

uintptr_t Keep(uint32_t address, uint32_t length) {
    // Exactly the requested length, so any read past it is caught.
    uint8_t *block = new uint8_t[length];
    Fill(block, address, length);
    g_mappings.push_back(block);
    return Address(block);
}

bool Wraps(uint32_t address, uint32_t length) {
    // A range may end exactly at 4 GiB: 0xFFFFFFFF with length 1 is accepted, with length 2 it is
    // not.
    return static_cast<uint64_t>(address) + length > 0x100000000ull;
}

uintptr_t FakeMap(uint32_t physical, uint32_t length) {
    FakeWorld &w = *g_world;
    const uint32_t n = w.map_calls++;
    // Bit n of map_failures fails call n. The test for 32 comes first because a wider shift of a
    // 32-bit value is undefined.
    const bool fails = (n < 32 && (w.map_failures >> n) & 1u) || Wraps(physical, length);
    const uintptr_t result = fails ? 0 : Keep(physical, length);
    // Three entries per call, failed ones included: the arguments of call n start at index 3 * n
    // and its result is at 3 * n + 2.
    w.map_args.insert(w.map_args.end(), {physical, length, result});
    return result;
}

uint32_t FakeUnmap(uintptr_t address) {
    g_world->unmap_args.push_back(address);
    return 1;
}

bool FakeVersion(uint32_t size, VersionInfo *out) {
    FUZZ_CHECK(size == kVersionRecordEx || size == kVersionRecord, "version record of %u bytes", size);
    if (g_world->version_fails) return false;
    *out = g_world->version;
    return true;
}

void *FakeLoad(const char *name, uint32_t *load_error) {
    FUZZ_CHECK(std::strcmp(name, "VEXOHWIO.DLL") == 0, "companion loaded as %s", name);
    *load_error = 0;
    return g_world->companion ? &g_companion_token : nullptr;
}

void *FakeProc(void *module, const char *name) {
    FUZZ_CHECK(module == &g_companion_token, "lookup in an unknown module");
    if (std::strcmp(name, "VXHW_NT_MapMemory") == 0) {
        return g_world->export_map ? reinterpret_cast<void *>(&FakeMap) : nullptr;
    }
    if (std::strcmp(name, "VXHW_NT_UnMapMemory") == 0) {
        return g_world->export_unmap ? reinterpret_cast<void *>(&FakeUnmap) : nullptr;
    }
    FUZZ_CHECK(false, "lookup of %s", name);
}

void FakeFree(void *module) {
    FUZZ_CHECK(module == &g_companion_token, "FreeLibrary of an unknown module");
    ++g_world->free_calls;
}

void FakeMessage(const char *text, const char *caption) {
    g_world->messages.push_back(std::string(text) + "|" + caption);
}

uint32_t FakeFirmware(uint32_t provider, uint32_t id, void *buffer, uint32_t size) {
    FakeWorld &w = *g_world;
    FUZZ_CHECK(provider == kProviderRsmb && id == 0, "firmware table %08X/%u", provider, id);
    const size_t call = w.firmware_sizes.size();
    w.firmware_sizes.push_back(size);
    // The call number comes from the log, so a target that clears firmware_sizes gets the first
    // result again. Calls after the second repeat the second result.
    const uint32_t result = w.firmware_results[call == 0 ? 0 : 1];
    const uint32_t n = result < size ? result : size;
    // With a result of 300, a buffer of 256 and an answer of 100 bytes, n is 256: 100 bytes are
    // copied, 156 are zeroed and 300 is returned, which asks for a larger buffer.
    const uint32_t copied = n < w.answer_length ? n : w.answer_length;
    auto *dst = static_cast<uint8_t *>(buffer);
    if (copied) std::memcpy(dst, w.answer, copied);
    std::memset(dst + copied, 0, n - copied);
    return result;
}

void *FakeHeapAlloc(uint32_t size) {
    FakeWorld &w = *g_world;
    const size_t n = w.heap_sizes.size();
    w.heap_sizes.push_back(size);
    // The request is logged before this test, so failed ones count too. The cap keeps a size taken
    // from the input from claiming gigabytes.
    if ((n < 32 && (w.heap_failures >> n) & 1u) || size > kHeapCap) return nullptr;
    void *p = std::malloc(size ? size : 1);
    std::memset(p, 0xCC, size);   // what the service did not write is not 0
    ++w.heap_live;
    return p;
}

void FakeHeapFree(void *block) {
    FUZZ_CHECK(g_world->heap_live > 0, "heap block freed twice");
    --g_world->heap_live;
    std::free(block);
}

void FakeWrite(const char *, uint32_t length) { g_world->stdout_bytes += length; }

const PlatformOps kWorldOps = {FakeVersion,  FakeLoad,      FakeProc,     FakeFree, FakeMessage,
                               FakeFirmware, FakeHeapAlloc, FakeHeapFree, FakeWrite};

}  // namespace

uint8_t FakeWorld::At(uint64_t address) const {
    if (address >= region_at && address - region_at < region_length) return region[address - region_at];
    if (address >= 0xF0000 && address - 0xF0000 < area_length) return area[address - 0xF0000];
    return 0;
}

// The world must be set before the platform is used, because the fakes dereference g_world without
// a test.
void EnterWorld(FakeWorld *world) {
    g_world = world;
    SetPlatform(&kWorldOps);
    ResetLibraryState();
}

void LeaveWorld() {
    // The reset comes first, while the fakes and the failing allocator are still in place to take
    // back what they gave out. The mappings go only after it, and g_world is cleared last because
    // the heap check still reads it.
    ResetLibraryState();
    RemoveFailingAllocator();
    FUZZ_CHECK(g_world->heap_live == 0, "%u plain-heap blocks outlive the reset", g_world->heap_live);
    for (uint8_t *b : g_mappings) delete[] b;
    g_mappings.clear();
    SetPlatform(nullptr);
    g_world = nullptr;
}

}  // namespace quorvix::fuzz
