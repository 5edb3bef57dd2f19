// The first screen, on made tables: processors counted as dmidecode counts
// them, memory by the unit and the Use the table gives.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "fake_library.h"
#include "reports.h"
#include "summary.h"

namespace inventory {
namespace {

using test::FakeLibrary;

// Links each record to the next and hands the first to the fake as code's head.
template <typename T>
void Chain(FakeLibrary &lib, uint32_t code, const std::vector<T *> &records) {
    // Writing the bound as i + 1 keeps the loop from running on an empty vector, where size() - 1
    // would wrap round to a huge number. The last record's Link is left as Make gave it.
    for (size_t i = 0; i + 1 < records.size(); ++i) records[i]->Link = records[i + 1];
    // front() needs at least one record, so a caller with an empty vector must not come here. The
    // size handed over is that of one record, not of the whole chain.
    lib.SetHead(code, records.front(), sizeof(T));
}

// One case: status, length, threads and threads2 go into the records, while enabled and
// want_threads are what the summary has to say about them. An empty want_threads means that no
// count may be given.
struct Cpu {
    uint8_t status, length, threads;
    uint16_t threads2;
    bool enabled;
    std::optional<unsigned> want_threads;
};

// One socket per case, each with its code 0x104 record.
Summary Processors(FakeLibrary &lib, const std::vector<Cpu> &cpus) {
    std::vector<ProcessorRecord *> sockets;
    std::vector<ProcessorDetailRecord *> details;
    for (size_t i = 0; i < cpus.size(); ++i) {
        auto *p = lib.Make<ProcessorRecord>();
        p->Type = 4;
        // Both records of a socket get the case's Length, since the Length decides whether
        // ThreadCount2 is there to be read. The structs always have room for that field, so only
        // this number tells 0x2F from 0x30.
        p->Length = cpus[i].length;
        p->Handle = static_cast<uint16_t>(0x400 + i);
        p->SocketDesignation = lib.String("CPU" + std::to_string(i));
        p->Status = cpus[i].status;
        sockets.push_back(p);
        auto *d = lib.Make<ProcessorDetailRecord>();
        d->Type = 4;
        d->Length = cpus[i].length;
        // The same handle as the ProcessorRecord above, 0x400 + i, so the two records describe one
        // and the same socket.
        d->Handle = p->Handle;
        // The same in every case, which is why the tests can expect 4 cores throughout.
        d->CoreCount = 4;
        d->ThreadCount = cpus[i].threads;
        d->ThreadCount2 = cpus[i].threads2;
        details.push_back(d);
    }
    Chain(lib, VEXO_QUERY_PROCESSOR, sockets);
    Chain(lib, VEXO_QUERY_PROCESSOR_DETAIL, details);
    return MakeSummary(ReadInventory(lib.Access()));
}

TEST(Summary, ProcessorsEnabledAndTheirThreadsAsDmidecodeCountsThem) {
    // 0x41 is bit 6 with 1 in the low three bits, and it is the one status here expected to count
    // as enabled. 0x01 lacks bit 6 and 0x43 has 3 in the low bits. The thread cases turn on 0xFF,
    // which sends the reader to the two-byte count: with Length 0x30 that gives 256, with 0x2F the
    // 255 of the byte has to stand.
    const std::vector<Cpu> cpus = {
        {0x41, 0x30, 0xFF, 256, true, 256u},   // Thread Count 2 ends at 0x30: the Length holds it
        {0x41, 0x2F, 0xFF, 256, true, 255u},   // one byte short of it: the byte
        {0x41, 0x30, 0xFF, 0, true, std::nullopt},  // 0xFF and a 0 beside it: not given
        {0x41, 0x30, 0, 0, true, std::nullopt},
        {0x41, 0x30, 8, 16, true, 8u},         // the byte says all
        {0x01, 0x30, 8, 0, false, 8u},         // CPU enabled, socket not populated (bit 6)
        {0x43, 0x30, 8, 0, false, 8u},         // populated, disabled in the firmware setup
    };
    FakeLibrary lib;
    const Summary s = Processors(lib, cpus);
    // An ASSERT, because the loop below indexes s.processors by the case number. It also shows
    // that disabled and empty sockets stay in the summary.
    ASSERT_EQ(s.processors.size(), cpus.size());
    for (size_t i = 0; i < cpus.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        EXPECT_EQ(s.processors[i].enabled, cpus[i].enabled);
        // Two optionals are compared, so an empty one equals only another empty one: a count of 0
        // or 255 in place of "not given" fails here.
        EXPECT_EQ(s.processors[i].threads, cpus[i].want_threads);
        EXPECT_EQ(s.processors[i].cores, 4u);
    }
    std::ostringstream text;
    WriteSummary(s, text);
    // Cases 0 to 4 are enabled and cases 5 and 6 are not, hence 5 of 7. Processors() fills no
    // string but SocketDesignation, so Not Specified stands where a name would.
    EXPECT_NE(text.str().find("  Processors: 5 enabled of 7 sockets\n    CPU0: Not Specified, 4 cores, 256 threads\n"),
              std::string::npos)
        << text.str();
    // The socket without a processor is counted among the 7 but gets no line of its own.
    EXPECT_EQ(text.str().find("CPU5"), std::string::npos) << text.str();
}

// The JSON schema takes a count of 1 or more, or null.
TEST(Summary, JsonCountsTheTableDoesNotGiveAreNull) {
    FakeLibrary lib;
    // Called for what it puts into lib; the Summary it returns is dropped, and the report below is
    // made from a fresh reading of the same records.
    Processors(lib, {{0x41, 0x30, 0xFF, 0, true, std::nullopt}});
    std::ostringstream out;
    WriteJsonReport(ReadInventory(lib.Access()), out);
    const auto cpu = nlohmann::json::parse(out.str())["summary"]["processors"][0];
    // cpu is const, so operator[] can't add a missing key as null: the report itself must have
    // written threads with the value null.
    EXPECT_EQ(cpu["threads"], nullptr);
    EXPECT_EQ(cpu["cores"], 4);
}

// array is the handle of the memory array the module belongs to, and size is the raw Size field,
// unit bit included, not a number of megabytes.
struct Module {
    uint16_t array, size;
    const char *locator, *bank;
};

// Arrays of the given Uses (handles 0x1000 + i) and the modules in them.
Inventory Memory(FakeLibrary &lib, const std::vector<uint8_t> &uses, const std::vector<Module> &modules) {
    std::vector<MemoryArrayRecord *> arrays;
    for (size_t i = 0; i < uses.size(); ++i) {
        auto *a = lib.Make<MemoryArrayRecord>();
        a->Type = 16;
        a->Length = 0x17;
        // Handles follow the order of uses, so a test names the array of uses[1] as 0x1001.
        a->Handle = static_cast<uint16_t>(0x1000 + i);
        a->Location = 0x03;
        a->Use = uses[i];
        arrays.push_back(a);
    }
    // Chain takes the first element, so a table without arrays has to skip it. The devices below
    // have no such guard: modules must hold at least one entry.
    if (!arrays.empty()) Chain(lib, VEXO_QUERY_MEMORY_ARRAY, arrays);
    std::vector<MemoryDeviceRecord *> devices;
    for (size_t i = 0; i < modules.size(); ++i) {
        auto *d = lib.Make<MemoryDeviceRecord>();
        d->Type = 17;
        d->Length = 0x28;
        d->Handle = static_cast<uint16_t>(0x1100 + i);
        d->PhysicalMemoryArrayHandle = modules[i].array;
        d->Size = modules[i].size;
        d->DeviceLocator = lib.String(modules[i].locator);
        d->BankLocator = lib.String(modules[i].bank);
        d->MemoryType = 0x1A;  // DDR4
        d->Speed = 2400;
        devices.push_back(d);
    }
    Chain(lib, VEXO_QUERY_MEMORY_DEVICE, devices);
    return ReadInventory(lib.Access());
}

std::string SummaryText(const Inventory &inv) {
    std::ostringstream out;
    WriteSummary(MakeSummary(inv), out);
    return out.str();
}

TEST(Summary, ModulesInKilobytesAndOfUnknownSizeArePopulatedSlots) {
    FakeLibrary lib;
    // Bit 15 of Size makes the unit kilobytes: 0x8200 is 0x200, or 512 kB, and 0x8001 is 1 kB,
    // together 513. 0xFFFF has that bit too but stands for an unknown size, so it must be told
    // apart before the bit is looked at.
    const Inventory inv = Memory(lib, {0x03}, {{0x1000, 0x8200, "A", "BANK 0"},     // 512 kB
                                               {0x1000, 0x8001, "B", "BANK 1"},     // 1 kB
                                               {0x1000, 0xFFFF, "C", "BANK 2"},     // unknown
                                               {0x1000, 0x0000, "D", "BANK 3"}});   // empty
    const std::string text = SummaryText(inv);
    EXPECT_NE(text.find("  Memory: 513 kB installed and 1 module of unknown size, 3 of 4 slots populated\n"
                        "    A: 512 kB, DDR4, 2400 MT/s\n"
                        "    B: 1 kB, DDR4, 2400 MT/s\n"
                        "    C: Unknown, DDR4, 2400 MT/s\n"),
              std::string::npos)
        << text;
    // The indent and the colon tie the search to the start of a device line, so a D elsewhere in
    // the text can't match.
    EXPECT_EQ(text.find("    D:"), std::string::npos) << text;

    std::ostringstream out;
    WriteJsonReport(inv, out);
    const auto memory = nlohmann::json::parse(out.str())["summary"]["memory"];
    EXPECT_EQ(memory["total_kb"], 513);
    EXPECT_EQ(memory["populated"], 3);
    EXPECT_EQ(memory["unknown_size"], 1);
    // The null size with installed true is what separates a module of unknown size from the empty
    // slot after it. That slot has no line in the text but keeps its place in the JSON array.
    EXPECT_EQ(memory["devices"][2]["size_kb"], nullptr);
    EXPECT_EQ(memory["devices"][2]["installed"], true);
    EXPECT_EQ(memory["devices"][3]["installed"], false);
}

TEST(Summary, OnlySystemMemoryIsInstalledTheOtherUsesApart) {
    FakeLibrary lib;
    // Without bit 15 the unit is megabytes: 0x2000 is 8192 MB and 0x0400 is 1024 MB, which makes
    // the 9 GB below. Handle 0xFFFE matches none of the arrays 0x1000 to 0x1002, yet ORPHAN counts
    // in both the total and the slots.
    const Inventory inv = Memory(lib, {0x03, 0x04, 0x07},
                                 {{0x1000, 0x2000, "DIMM0", "BANK 0"},    // 8 GB of system memory
                                  {0x1001, 0x0100, "VRAM", "GPU"},        // 256 MB of video memory
                                  {0x1002, 0x8200, "CACHE", "CPU"},       // 512 kB of cache memory
                                  {0xFFFE, 0x0400, "ORPHAN", "NONE"}});   // no array given: counted
    const std::string text = SummaryText(inv);
    // One search for the whole block, so the order is checked as well: counted modules first, then
    // the heading, then the others, each with its Use in brackets.
    EXPECT_NE(text.find("  Memory: 9 GB installed, 2 of 2 slots populated\n"
                        "    DIMM0: 8 GB, DDR4, 2400 MT/s\n"
                        "    ORPHAN: 1 GB, DDR4, 2400 MT/s\n"
                        "  Other memory (arrays not of System Memory, not counted above):\n"
                        "    VRAM: 256 MB, DDR4, 2400 MT/s (Video Memory)\n"
                        "    CACHE: 512 kB, DDR4, 2400 MT/s (Cache Memory)\n"),
              std::string::npos)
        << text;
}

TEST(Summary, RepeatedLocatorsShowTheirBankLocators) {
    FakeLibrary lib;
    // Two modules share the locator DIMM 0 and differ only in the bank. DIMM 1 occurs once, so its
    // line must stay without BANK 2.
    const std::string text = SummaryText(Memory(lib, {0x03}, {{0x1000, 0x2000, "DIMM 0", "BANK 0"},
                                                             {0x1000, 0x2000, "DIMM 0", "BANK 1"},
                                                             {0x1000, 0x1000, "DIMM 1", "BANK 2"}}));
    EXPECT_NE(text.find("    DIMM 0 (BANK 0): 8 GB, DDR4, 2400 MT/s\n"
                        "    DIMM 0 (BANK 1): 8 GB, DDR4, 2400 MT/s\n"
                        "    DIMM 1: 4 GB, DDR4, 2400 MT/s\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace inventory
