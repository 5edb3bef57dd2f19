// At 8-byte pointers every address a record holds lies above 4 GiB: the
// test programs take their memory from there (support/high_memory.h under
// wine64; a native 64-bit heap lies there already), so an address that went
// through 32 bits anywhere shows as one below.  Not built at 4-byte pointers,
// where no address can lie above.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "lifecycle/sequence.h"
#include "platform/platform.h"
#include "quorvix.h"
#include "support/fake_platform.h"
#include "support/high_memory.h"
#include "support/real_fixtures.h"

#if UINTPTR_MAX > 0xFFFFFFFFu

namespace quorvix {
namespace {

using test::FakePlatform;
using test::FakePlatformGuard;
using test::RealFixture;

bool High(uintptr_t address) { return (address >> 16 >> 16) != 0; }

// The addresses below 4 GiB of one record, by field name; empty when none.
std::vector<std::string> LowAddresses(const RecordSpec &record, const uint8_t *r) {
    std::vector<std::string> low;
    auto check = [&](const std::string &name, uintptr_t v) {
        if (v && !High(v)) low.push_back(std::string(record.record_name) + "." + name + " " + test::Hex(v));
    };
    for (uint8_t i = 0; i < record.field_count; ++i) {
        const FieldSpec &f = record.fields[i];
        if (!IsAddressKind(f.kind)) continue;
        const uintptr_t v = GetAddress(r + f.record_offset);
        check(f.name, v);
        if (f.kind == FieldKind::kStringArray && v) {
            // The count is the record byte before the array.
            for (uint32_t k = 0; k < r[f.record_offset - 1]; ++k)
                check(std::string(f.name) + "[" + std::to_string(k) + "]",
                      GetAddress(PointerFrom<const uint8_t>(v) + kAddressSize * k));
        }
    }
    if (record.link_offset >= 0) check("Link", GetAddress(r + static_cast<uint32_t>(record.link_offset)));
    return low;
}

// Every record of every list, code 1 and code 0x100 of the library as loaded.
std::vector<std::string> LowAddressesOfTheLoad(size_t *records) {
    std::vector<std::string> low;
    auto add = [&](const RecordSpec &record, const uint8_t *r) {
        ++*records;
        for (const std::string &l : LowAddresses(record, r)) low.push_back(l);
    };
    for (unsigned list = 0; list < kListCount; ++list) {
        for (const uint8_t *r = g_decode.heads[list]; r; r = ListLink(list, r)) add(ListRecord(list), r);
    }
    uint8_t entry[sizeof(EntryPointRecord)];
    uint8_t info[sizeof(LibraryInfoRecord)];
    uint32_t got = 0;
    if (VEXOIoControl(VEXO_QUERY_ENTRY_POINT, nullptr, 0, entry, sizeof entry, &got)) add(kEntryPointRecord, entry);
    if (VEXOIoControl(VEXO_QUERY_LIBRARY_INFO, nullptr, 0, info, sizeof info, &got)) add(kLibraryInfoRecord, info);
    return low;
}

class HighAddresses : public ::testing::TestWithParam<RealFixture> {};

// Through both sources: the BIOS-area one (records, the mapping the strings
// point into, code 1's table address) and the firmware-table one (the
// service's buffer).
TEST_P(HighAddresses, EveryAddressARecordHoldsLiesAbove4GiB) {
    const test::ExtractedTable t = test::TableOf(GetParam());
    ASSERT_TRUE(t.found);
    for (const bool firmware_table : {true, false}) {
        SCOPED_TRACE(firmware_table ? "firmware table" : "BIOS area");
        if (!firmware_table && t.bytes.size() > 0xFFFF) continue;   // more than an entry point can state
        FakePlatform fake;
        FakePlatformGuard guard(fake);
        if (firmware_table) {
            fake.version = {6, 2, 9200, kPlatformNt};
            fake.SetFirmwareAnswer(t.bytes);
        } else {
            fake.firmware_present = false;
            fake.ServeBiosTable(0x00100000, t.bytes);
        }
        ASSERT_TRUE(AttachSequence());
        size_t records = 0;
        const std::vector<std::string> low = LowAddressesOfTheLoad(&records);
        EXPECT_GT(records, 2u);
        EXPECT_EQ(low, std::vector<std::string>{});
        ResetLibraryState();
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HighAddresses, ::testing::ValuesIn(test::RealFixtures()),
                         [](const ::testing::TestParamInfo<RealFixture> &i) { return std::string(i.param.name); });

// What makes the test above mean something: the heap the library uses by
// default in this program (the process heap under wine64, malloc natively)
// and the one the fake platform hands out answer above 4 GiB at every size.
TEST(HighAddresses, TheHeapsOfTheTestProgramsAnswerAbove4GiB) {
    std::vector<std::string> low;
    for (uint32_t size = 1; size <= (1u << 20); size = size * 3 + 1) {
        void *block = DefaultPlatform().heap_alloc(size);
        void *fake = test::HighAllocate(size);
        ASSERT_TRUE(block && fake);
        if (!High(reinterpret_cast<uintptr_t>(block))) low.push_back("heap " + std::to_string(size));
        if (!High(reinterpret_cast<uintptr_t>(fake))) low.push_back("fake heap " + std::to_string(size));
        DefaultPlatform().heap_free(block);
        test::HighRelease(fake);
    }
    EXPECT_EQ(low, std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvix

#endif
