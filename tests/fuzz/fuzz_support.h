// What the three fuzz targets share: an independent model of a structure
// table, the checks of the library's state against it, the checks of
// VEXOIoControl, a failing allocator and a lean fake of the platform seam.
//
// Every check aborts with a message on stderr, so libFuzzer keeps the input
// as a crash: a wrong result is found like a wrong memory access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/bytes.h"
#include "platform/platform.h"

#define FUZZ_CHECK(cond, ...)                                                     \
    do {                                                                          \
        if (!(cond)) ::quorvix::fuzz::Fail(__FILE__, __LINE__, #cond, __VA_ARGS__); \
    } while (0)

namespace quorvix::fuzz {

[[noreturn]] void Fail(const char *file, int line, const char *cond, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

// ---- the model --------------------------------------------------------------
// One structure that can be placed inside the table: its 4-byte header,
// Length >= 4 and its two closing NULs all lie inside.
struct ModelStructure {
    uint32_t pos;
    uint32_t end;                   // first byte after the two closing NULs
    uint8_t type;
    uint8_t length;
    std::vector<uint32_t> strings;  // offsets of its strings, the first 255
};

struct Model {
    const uint8_t *base = nullptr;
    uint32_t length = 0;
    std::vector<ModelStructure> structures;   // in table order, until one cannot be placed
    std::vector<size_t> decodable;            // indexes of those of types 0 to 15
    std::vector<bool> string_start;           // offset -> first byte of some structure's string
};

// Builds the model of the table [base, base + length).
Model BuildModel(const uint8_t *base, uint32_t length);

// How a walk was cut short by an allocation that failed.  Each structure
// the walk visits makes, in this order: its record of codes 2 to 17 (types
// 0 to 15) and that record's array (types 5, 11, 12), its typed record of
// kDetailRecords where its type has one, its StructureRecord and that
// record's string array.  The first that fails ends the walk.
enum class Step { kNone, kRecord, kArray, kDetail, kStructure, kStrings };
struct WalkOutcome {
    size_t visited = 0;     // structures whose records were begun
    size_t attempted = 0;   // of them, those of types 0 to 15 (counted by the BIOS-area walk)
    size_t recorded = 0;    // structures that have a record of codes 2 to 17
    bool array_missing = false;   // the last such record's array allocation failed
    Step failed = Step::kNone;    // the step of structure visited - 1 that failed
    bool Failed() const { return failed != Step::kNone; }
    // Whether structure k (an index into Model::structures) got the record
    // made at step.
    bool Made(size_t k, Step step) const {
        return k + 1 < visited || (k + 1 == visited && (failed == Step::kNone || failed > step));
    }
};
// The outcome of the walk when allocation number fail_at (1-based, counted
// from the walk's first allocation; 0 = none fails) fails.
WalkOutcome PredictWalk(const Model &model, uint32_t fail_at);

// Checks the record lists against the model: which records exist, their
// order and links, their headers and every string reference, handle array
// and string array they hold.  Reads every referenced string to its NUL.
void CheckRecords(const Model &model, const WalkOutcome &outcome);

// Checks the code lists (the typed records of kDetailRecords and the
// StructureRecords) against the model, from the field lists: which records
// exist, their order and links, every field, and that every Formatted
// area, string array and string lies inside the table.
// (fuzz_structures.cpp)
void CheckCodeLists(const Model &model, const WalkOutcome &outcome);

// Checks that no record and no entry-point record exist.
void CheckEmpty();

// Checks every query code, the wrong sizes, the codes out of range and the
// code 6 second buffer against the lists and the entry-point record.
void CheckQueries();

// The same steps for codes 0x100 and up (fuzz_structures.cpp).
void CheckCodeListQueries();

// A string reference must name the first byte of a string of the table,
// whose NUL lies inside the table.
void CheckStringReference(const Model &m, uintptr_t ref, const char *what);

// Output buffers of the query checks are this long, filled with a pattern;
// a query may write only the bytes of its record, so the bytes after them
// must keep it.
constexpr size_t kQueryBuffer = 160;
constexpr uint8_t kQueryFill = 0xA5;
constexpr uint32_t kCountFill = 0x5A5A5A5Au;
bool Untouched(const uint8_t *b, size_t from, uint8_t fill);

// ---- allocation -------------------------------------------------------------
// Makes allocation number fail_at (1-based, from now on) fail (answer
// null); 0 lets every allocation succeed.
void InstallFailingAllocator(uint32_t fail_at);
void RemoveFailingAllocator();

// ---- the fake platform -------------------------------------------------------
// A plain-heap block larger than this fails, as on a tight heap.
constexpr uint32_t kHeapCap = 1u << 20;

struct FakeWorld {
    // GetVersionExA.
    bool version_fails = false;
    VersionInfo version = {5, 1, 2600, kPlatformNt};

    // The companion library.
    bool companion = true;
    bool export_map = true;
    bool export_unmap = true;
    // Map call number n (0-based) fails when bit n is set.
    uint32_t map_failures = 0;

    // Physical memory as the map calls serve it: the BIOS area at 0xF0000
    // (up to 64 KiB) and a table region that lies over it wherever the two
    // meet; 0 elsewhere.
    const uint8_t *area = nullptr;
    uint32_t area_length = 0;
    const uint8_t *region = nullptr;
    uint32_t region_length = 0;
    uint32_t region_at = 0;

    // GetSystemFirmwareTable: the result of the first and of every later
    // call, and the answer it writes: min(buffer size, result) bytes of
    // answer, 0-padded.
    uint32_t firmware_results[2] = {0, 0};
    const uint8_t *answer = nullptr;
    uint32_t answer_length = 0;
    // Plain-heap call number n (0-based) fails when bit n is set; blocks
    // above kHeapCap fail too.
    uint32_t heap_failures = 0;

    // What the library did.
    uint32_t map_calls = 0;
    std::vector<uintptr_t> map_args;   // physical, length, result per call
    std::vector<uintptr_t> unmap_args;
    uint32_t free_calls = 0;
    std::vector<std::string> messages;   // "text|caption"
    std::vector<uint32_t> firmware_sizes;
    std::vector<uint32_t> heap_sizes;
    uint32_t heap_live = 0;
    size_t stdout_bytes = 0;

    // The byte at a physical address.
    uint8_t At(uint64_t address) const;
};

// Installs world as the platform and resets the library's state.
void EnterWorld(FakeWorld *world);
// Resets the library's state (while world is still installed, so the
// firmware buffer goes back to its heap), gives back every mapping and
// restores the default platform.
void LeaveWorld();

// Little-endian reads from fuzzer input.
inline uint32_t Le32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// An address as the records hold it (kAddressSize bytes), the address of
// p, and either one as printf's %llX takes it.
inline uintptr_t Ref(const uint8_t *p) { return GetAddress(p); }
inline uintptr_t Address(const void *p) { return AddressOf(p); }
inline unsigned long long Hex(uintptr_t a) { return a; }

}  // namespace quorvix::fuzz
