// VEXOIoControl: codes, sizes, presence, the count, and the code 6 protocol.
#include <gtest/gtest.h>

#include <array>

#include "support/decoded.h"
#include "support/table_builder.h"

namespace quorvix::test {
namespace {

// Checks the answers of VEXOIoControl by decoding a built table and comparing the caller's buffer
// with the records the library holds. Query makes one call on a buffer with eight spare bytes, and
// Untouched compares that buffer with a snapshot taken just before the call. The count starts at
// kUntouched, so a stored zero can be told from a count left alone. This table gives the size
// accepted for a code: code 1 is the entry point and a code n from 2 to 17 is structure type n -
// 2, so code 6 is the processor, type 4.
constexpr uint32_t kSizes[18] = {0,
                                 sizeof(EntryPointRecord),
                                 sizeof(BiosRecord),
                                 sizeof(SystemRecord),
                                 sizeof(BaseboardRecord),
                                 sizeof(ChassisRecord),
                                 sizeof(ProcessorRecord),
                                 sizeof(MemoryControllerRecord),
                                 sizeof(MemoryModuleRecord),
                                 sizeof(CacheRecord),
                                 sizeof(PortConnectorRecord),
                                 sizeof(SystemSlotRecord),
                                 sizeof(OnboardDevicesRecord),
                                 sizeof(OemStringsRecord),
                                 sizeof(ConfigOptionsRecord),
                                 sizeof(BiosLanguageRecord),
                                 sizeof(GroupAssociationsRecord),
                                 sizeof(EventLogRecord)};
constexpr uint32_t kCpu = sizeof(ProcessorRecord);
constexpr uint32_t kCpuLink = offsetof(ProcessorRecord, Link);
constexpr uint8_t kFill = 0xCC;
constexpr uint32_t kUntouched = 0xDEADBEEF;

struct Call {
    int result;
    uint32_t count;
    std::vector<uint8_t> out;
    std::vector<uint8_t> before;
};

Call Query(uint32_t code, uint32_t size) {
    Call c{0, kUntouched, std::vector<uint8_t>(size + 8, kFill), {}};
    // Code 6 reads a second-buffer address from its Link bytes: none here.
    if (code == 6 && size == kCpu) PutAddress(c.out.data(), kCpuLink, 0);
    c.before = c.out;
    c.result = VEXOIoControl(code, nullptr, 0, c.out.data(), size, &c.count);
    return c;
}

bool Untouched(const Call &c) { return c.out == c.before; }

// One structure of every type 0 to 15, two of type 1, three processors,
// and an entry-point record.
std::vector<uint8_t> EveryType() {
    // Each body is 0x16 bytes, a Length of 0x1A with the header, and repeats the type number. The
    // extra structures follow the full run, so type 1 lists handles 0x0100 and 0x0101, and type 4
    // lists 0x0400, 0x0401 and 0x0402.
    TableBuilder t;
    for (uint8_t type = 0; type < 16; ++type) {
        t.Add(type, static_cast<uint16_t>(type << 8), std::vector<uint8_t>(0x16, type), {"s"});
    }
    t.Add(1, 0x0101, {1, 0, 0, 0}, {"second system"});
    t.Add(4, 0x0401, std::vector<uint8_t>(0x16, 0x44), {"p2"});
    t.Add(4, 0x0402, std::vector<uint8_t>(0x16, 0x45), {"p3"});
    return t.Bytes();
}

// Puts an entry-point record straight into the decoder state, since a table alone supplies none.
// Bytes beyond the fifteen listed are zero. The table address at offset 8 reads 0x12345678 and
// serves only as bytes to compare.
void MakeEntryPoint() {
    uint8_t *ep = AllocateBlock(sizeof(EntryPointRecord));
    const uint8_t bytes[sizeof(EntryPointRecord)] = {'_', 'D', 'M', 'I', '_', 0x5A, 0x3D, 0x04, 0x78, 0x56, 0x34, 0x12, 0x1C, 0x00, 0x28};
    std::memcpy(ep, bytes, sizeof bytes);
    g_decode.entry_point = ep;
}

TEST(Query, CodesOutsideTheRangeStoreZeroIntoTheCountOnly) {
    Decoded d(EveryType());
    // The two large values are negative as signed numbers, so they would pass a signed upper-bound
    // check. Zero lies just below the first valid code, 18 just above the last.
    for (uint32_t code : {0u, 18u, 19u, 0x80000000u, 0xFFFFFFFFu}) {
        for (uint32_t size : {0u, 8u, kCpu}) {
            SCOPED_TRACE(code);
            const Call c = Query(code, size);
            EXPECT_EQ(c.result, 0);
            // An unknown code stores zero here whatever the size, whereas a wrong size or an
            // absent record leaves kUntouched in place.
            EXPECT_EQ(c.count, 0u);
            EXPECT_TRUE(Untouched(c));
        }
    }
}

TEST(Query, EveryCodeDeliversItsHeadRecordAtExactlyItsSize) {
    Decoded d(EveryType());
    MakeEntryPoint();
    for (uint32_t code = 1; code <= 17; ++code) {
        SCOPED_TRACE(code);
        const uint32_t size = kSizes[code];
        for (uint32_t wrong : {size - 1, size + 1, 0u, kCpu + (size == kCpu ? 1u : 0u)}) {
            if (wrong == size) continue;
            const Call c = Query(code, wrong);
            EXPECT_EQ(c.result, 0);
            EXPECT_EQ(c.count, kUntouched);
            EXPECT_TRUE(Untouched(c));
        }
        const Call c = Query(code, size);
        ASSERT_EQ(c.result, 1);
        EXPECT_EQ(c.count, size);
        const uint8_t *want = code == 1 ? g_decode.entry_point : ListHead(code - 2);
        if (code == 6) {
            // The caller's own link value (0) stays in place, although a
            // second processor exists.
            EXPECT_TRUE(std::equal(want, want + kCpuLink, c.out.begin()));
            EXPECT_EQ(AddressAt(c.out.data(), kCpuLink), 0u);
            EXPECT_NE(AddressAt(want, kCpuLink), 0u);
        } else {
            EXPECT_TRUE(std::equal(want, want + size, c.out.begin()));
        }
        for (uint32_t i = size; i < size + 8; ++i) ASSERT_EQ(c.out[i], kFill) << "wrote past the record";
    }
}

TEST(Query, TheLinkOfTheFirstRecordLeadsToTheSecond) {
    Decoded d(EveryType());
    const Call c = Query(3, sizeof(SystemRecord));
    ASSERT_EQ(c.result, 1);
    const auto *second = PointerFrom<const SystemRecord>(AddressAt(c.out.data(), offsetof(SystemRecord, Link)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Handle, 0x0101);
    EXPECT_EQ(Str(second->Manufacturer), "second system");
    EXPECT_EQ(second->Link, nullptr);
}

TEST(Query, MissingRecordsAnswerZeroAndWriteNothing) {
    TableBuilder t;
    t.Add(1, 0x0100, {1, 0, 0, 0}, {"only a system"});
    Decoded d(t.Bytes());
    for (uint32_t code = 1; code <= 17; ++code) {
        if (code == 3) continue;
        SCOPED_TRACE(code);
        // The size is the right one for the code, so absence of the record is the only reason left
        // for the zero answer. Code 1 is absent too, because no entry point was set.
        const Call c = Query(code, kSizes[code]);
        EXPECT_EQ(c.result, 0);
        EXPECT_EQ(c.count, kUntouched);
        EXPECT_TRUE(Untouched(c));
    }
}

TEST(Query, NullOutputOrCountAnswersZero) {
    Decoded d(EveryType());
    uint32_t count = kUntouched;
    std::array<uint8_t, sizeof(SystemRecord)> out{};
    out.fill(kFill);
    EXPECT_EQ(VEXOIoControl(3, nullptr, 0, nullptr, sizeof out, &count), 0);
    EXPECT_EQ(count, kUntouched);
    EXPECT_EQ(VEXOIoControl(3, nullptr, 0, out.data(), sizeof out, nullptr), 0);
    // An unknown code normally stores zero into the count, so this call checks that the null count
    // is tested before that store.
    EXPECT_EQ(VEXOIoControl(99, nullptr, 0, out.data(), sizeof out, nullptr), 0);
    for (uint8_t b : out) EXPECT_EQ(b, kFill);
}

TEST(Query, TheInputBufferTakesNoPart) {
    Decoded d(EveryType());
    const uint8_t junk[64] = {1, 2, 3};
    std::array<uint8_t, sizeof(GroupAssociationsRecord)> a{}, b{};
    uint32_t ca = 0, cb = 0;
    EXPECT_EQ(VEXOIoControl(16, junk, sizeof junk, a.data(), sizeof a, &ca), 1);
    // A null input pointer with the largest possible size would fault if the input were read at
    // all.
    EXPECT_EQ(VEXOIoControl(16, nullptr, 0xFFFFFFFF, b.data(), sizeof b, &cb), 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ca, sizeof a);
    EXPECT_EQ(cb, sizeof b);
}

// ---- code 6 ------------------------------------------------------------

TEST(Query, ProcessorSecondBufferGetsTheSecondRecordWithItsLink) {
    Decoded d(EveryType());
    std::array<uint8_t, kCpu> out{}, second{};
    out.fill(kFill);
    second.fill(0xA5);
    PutAddress(out.data(), kCpuLink, AddressOf(second.data()));
    uint32_t count = 0;
    ASSERT_EQ(VEXOIoControl(6, nullptr, 0, out.data(), kCpu, &count), 1);
    EXPECT_EQ(count, kCpu);
    const auto list = Decoded::List(4);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(std::equal(list[0], list[0] + kCpuLink, out.begin()));
    EXPECT_EQ(AddressAt(out.data(), kCpuLink), AddressOf(second.data()));
    EXPECT_TRUE(std::equal(list[1], list[1] + kCpu, second.begin()));
    EXPECT_EQ(PointerFrom<const uint8_t>(AddressAt(second.data(), kCpuLink)), list[2]);
    EXPECT_EQ(reinterpret_cast<const ProcessorRecord *>(second.data())->Handle, 0x0401);
}

TEST(Query, ProcessorSecondBufferUntouchedWithOneProcessor) {
    TableBuilder t;
    t.Add(4, 0x0400, std::vector<uint8_t>(0x16, 0), {"only"});
    Decoded d(t.Bytes());
    std::array<uint8_t, kCpu> out{}, second{};
    second.fill(0xA5);
    PutAddress(out.data(), kCpuLink, AddressOf(second.data()));
    uint32_t count = 0;
    ASSERT_EQ(VEXOIoControl(6, nullptr, 0, out.data(), kCpu, &count), 1);
    EXPECT_EQ(count, kCpu);
    EXPECT_EQ(AddressAt(out.data(), kCpuLink), AddressOf(second.data()));
    for (uint8_t b : second) EXPECT_EQ(b, 0xA5);
}

TEST(Query, AnEmptyLibraryAnswersZeroToEveryCode) {
    // Neither a table nor an entry point exists here, so code 1 has to answer zero as well.
    Decoded d({});
    for (uint32_t code = 1; code <= 17; ++code) {
        const Call c = Query(code, kSizes[code]);
        EXPECT_EQ(c.result, 0) << code;
        EXPECT_EQ(c.count, kUntouched) << code;
    }
}

}  // namespace
}  // namespace quorvix::test
