// An ordinary host of QUORVIX.dll for the end-to-end tests: loads the DLL
// given on the command line, prints what it delivers in the text form of
// canonical.h, and unloads it.  With --threads N CALLS EP it also lets N
// threads make CALLS queries in all, every code, and checks each answer
// byte for byte against what the decoding core, linked in here, makes of
// the very table the DLL read (EP: the expected entry-point record in hex).
//
// Output, one item a line:
//   load ok | load failed <GetLastError>
//   companion loaded|absent          VEXOHWIO.DLL in the process after the load
//   version <major>.<minor>          what GetVersionExA tells this host
//   code1 <result>  [entry <hex>]  [table <hex of the table at its address>]
//   records <type> <count>, then the records
//   info <hex>                       LibraryInfoRecord (code 0x100), its table address left out
//   info-address table|other|null    where its table address points
//   list <code> <count>, then the records of each code list (canonical.h)
//   code6-plain same|differs         code 6 without a second buffer
//   threads <n> calls <calls> mismatches <m> [first <what>]
//   freed companion loaded|absent    after FreeLibrary
// With --fields instead: "fields", then every answer field by field
// (canonical.h's DescribeAnswersByField), the same text at either width.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "canonical.h"
#include "decode/decode.h"
#include "quorvix.h"
#include "support/process_memory_high.h"

namespace {

using quorvix::e2e::List;
using IoControlFn = quorvix::e2e::QueryFn;

IoControlFn g_query = nullptr;

const char *CompanionState() { return GetModuleHandleA("VEXOHWIO.DLL") ? "loaded" : "absent"; }

// The DLL's records: a copy of the head from the query, then the DLL's own
// records through the links.  The copies live in `storage`.
struct DllLists {
    std::vector<std::vector<uint8_t>> storage;
    List lists[quorvix::e2e::kTypes];
};

void ReadLists(DllLists *out) {
    out->storage.reserve(2 * quorvix::e2e::kTypes);
    for (unsigned type = 0; type < quorvix::e2e::kTypes; ++type) {
        const uint32_t size = quorvix::e2e::RecordBytes(type);
        out->storage.emplace_back(size, 0);
        std::vector<uint8_t> &head = out->storage.back();
        uint32_t got = 0;
        if (type != 4) {
            if (g_query(type + 2, nullptr, 0, head.data(), size, &got))
                out->lists[type] = quorvix::e2e::FollowLinks(type, head.data());
            continue;
        }
        // Processors: the second-buffer protocol hands over the second
        // record, whose link leads on into the DLL.
        out->storage.emplace_back(size, 0xEE);
        std::vector<uint8_t> &second = out->storage.back();
        quorvix::e2e::PutLink(head.data(), type, second.data());
        if (!g_query(6, nullptr, 0, head.data(), size, &got)) continue;
        if (second[0] == 4) {
            out->lists[type] = quorvix::e2e::FollowLinks(type, second.data());
            out->lists[type].insert(out->lists[type].begin(), head.data());
        } else {
            quorvix::e2e::PutLink(head.data(), type, nullptr);   // no second record: the list ends here
            out->lists[type] = List{head.data()};
        }
        std::vector<uint8_t> plain(size, 0);
        g_query(6, nullptr, 0, plain.data(), size, &got);
        quorvix::e2e::PutLink(plain.data(), type, out->lists[type].size() > 1 ? second.data() : nullptr);
        std::printf("code6-plain %s\n", plain == head ? "same" : "differs");
    }
}

std::vector<uint8_t> FromHex(const char *hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) out.push_back(static_cast<uint8_t>(std::strtoul(std::string(hex + i, 2).c_str(), nullptr, 16)));
    return out;
}

// What each code must answer: the core's record with the DLL's own link and
// array addresses.  Empty: the code must fail.
struct Expected {
    std::vector<uint8_t> answer[18];
    std::vector<uint8_t> second_processor;
};

bool BuildExpected(const DllLists &dll, const EntryPointRecord &entry, Expected *e) {
    const auto *entry_bytes = reinterpret_cast<const uint8_t *>(&entry);
    e->answer[1].assign(entry_bytes, entry_bytes + sizeof entry);
    for (unsigned type = 0; type < quorvix::e2e::kTypes; ++type) {
        const List core = quorvix::e2e::FollowLinks(type, quorvix::ListHead(type));
        if (quorvix::e2e::DescribeList(type, core) != quorvix::e2e::DescribeList(type, dll.lists[type])) {
            std::printf("threads lists-differ type %u\n", type);
            return false;
        }
        if (core.empty()) continue;
        e->answer[type + 2] = quorvix::e2e::WithAddressesOf(type, core[0], dll.lists[type][0]);
        if (type == 4 && core.size() > 1)
            e->second_processor = quorvix::e2e::WithAddressesOf(type, core[1], dll.lists[type][1]);
    }
    return true;
}

void RunThreads(unsigned threads, uint32_t calls, const Expected &e) {
    std::atomic<uint32_t> mismatches{0};
    std::mutex first_lock;
    std::string first;
    auto fail = [&](const std::string &what) {
        if (mismatches.fetch_add(1) == 0) {
            std::lock_guard<std::mutex> hold(first_lock);
            first = what;
        }
    };
    auto worker = [&](unsigned id) {
        uint8_t out[256];
        uint8_t second[256];
        for (uint32_t i = id; i < calls; i += threads) {
            const uint32_t code = 1 + (i / threads + id) % 17;
            const std::vector<uint8_t> &want = e.answer[code];
            const uint32_t size = code == 1 ? sizeof(EntryPointRecord) : quorvix::e2e::RecordBytes(code - 2);
            std::memset(out, 0xCC, sizeof out);
            std::memset(second, 0xCC, sizeof second);
            const bool two = code == 6 && ((i / threads) & 1);
            if (code == 6) quorvix::e2e::PutLink(out, 4, two ? second : nullptr);
            uint32_t got = 0xDEAD;
            const int rc = g_query(code, nullptr, 0, out, size, &got);
            if (want.empty()) {
                if (rc != 0 || got != 0xDEAD) fail("code " + std::to_string(code) + " answered without a record");
                continue;
            }
            std::vector<uint8_t> expect = want;
            if (code == 6) quorvix::e2e::PutLink(expect.data(), 4, two ? second : nullptr);
            if (rc != 1 || got != size || std::memcmp(out, expect.data(), size) != 0) {
                fail("code " + std::to_string(code) + " got " + quorvix::e2e::Hex(out, size) + " want " +
                     quorvix::e2e::Hex(expect.data(), size));
                continue;
            }
            if (two) {
                const bool has = !e.second_processor.empty();
                if (has ? std::memcmp(second, e.second_processor.data(), size) != 0 : second[0] != 0xCC)
                    fail("second processor buffer " + quorvix::e2e::Hex(second, size));
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker, t);
    for (std::thread &t : pool) t.join();
    std::printf("threads %u calls %u mismatches %u%s%s\n", threads, calls, mismatches.load(),
                first.empty() ? "" : " first ", first.c_str());
}

}  // namespace

int main(int argc, char **argv) {
    quorvix::test::UseMemoryAbove4GiB();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s QUORVIX.dll [--threads N CALLS ENTRY-HEX | --fields]\n", argv[0]);
        return 2;
    }
    HMODULE dll = LoadLibraryA(argv[1]);
    if (!dll) {
        std::printf("load failed %lu\n", GetLastError());
        std::printf("companion %s\n", CompanionState());
        return 0;
    }
    std::printf("load ok\ncompanion %s\n", CompanionState());
    OSVERSIONINFOA v;
    v.dwOSVersionInfoSize = sizeof v;
    if (GetVersionExA(&v)) std::printf("version %lu.%lu\n", v.dwMajorVersion, v.dwMinorVersion);
    g_query = reinterpret_cast<IoControlFn>(reinterpret_cast<void *>(GetProcAddress(dll, "VEXOIoControl")));
    if (!g_query) {
        std::printf("no VEXOIoControl\n");
        return 1;
    }

    if (argc >= 3 && std::strcmp(argv[2], "--fields") == 0) {
        std::printf("fields\n%s", quorvix::e2e::DescribeAnswersByField(g_query).c_str());
        std::fflush(stdout);
        FreeLibrary(dll);
        return 0;
    }

    EntryPointRecord ep;
    uint32_t got = 0;
    const int rc = g_query(1, nullptr, 0, &ep, sizeof ep, &got);
    std::printf("code1 %d\n", rc);
    if (rc) {
        std::printf("entry %s\n", quorvix::e2e::DescribeEntryPointRecord(ep).c_str());
        if (ep.StructureTableAddress)
            std::printf("table %s\n", quorvix::e2e::Hex(ep.StructureTableAddress, ep.StructureTableLength).c_str());
    }

    DllLists lists;
    ReadLists(&lists);
    for (unsigned type = 0; type < quorvix::e2e::kTypes; ++type) {
        std::printf("records %u %u\n%s", type, static_cast<unsigned>(lists.lists[type].size()),
                    quorvix::e2e::DescribeList(type, lists.lists[type]).c_str());
    }

    LibraryInfoRecord info;
    if (g_query(VEXO_QUERY_LIBRARY_INFO, nullptr, 0, &info, sizeof info, &got) == 1 && got == sizeof info) {
        std::printf("info %s\n", quorvix::e2e::DescribeLibraryInfo(reinterpret_cast<const uint8_t *>(&info)).c_str());
        const bool at_table = rc && ep.StructureTableAddress && info.TableAddress == ep.StructureTableAddress;
        std::printf("info-address %s\n", !info.TableAddress ? "null" : at_table ? "table" : "other");
    } else {
        std::printf("info none\n");
    }
    std::vector<std::vector<uint8_t>> heads;
    heads.reserve(quorvix::e2e::kCodeLists);
    for (unsigned i = 0; i < quorvix::e2e::kCodeLists; ++i) {
        heads.emplace_back(quorvix::e2e::ListRecordBytes(i), 0);
        List list;
        if (g_query(quorvix::e2e::ListCode(i), nullptr, 0, heads.back().data(), quorvix::e2e::ListRecordBytes(i), &got))
            list = quorvix::e2e::FollowListLinks(i, heads.back().data());
        std::printf("list %u %u\n%s", quorvix::e2e::ListCode(i), static_cast<unsigned>(list.size()),
                    quorvix::e2e::DescribeCodeList(i, list).c_str());
    }

    if (argc >= 6 && std::strcmp(argv[2], "--threads") == 0) {
        if (!rc || !ep.StructureTableAddress) {
            std::printf("threads no-entry-point\n");
        } else {
            // The core walks the table where the DLL reads it, so string
            // references agree to the byte.
            quorvix::WalkStructureTable(ep.StructureTableAddress, ep.StructureTableLength);
            std::vector<uint8_t> raw = FromHex(argv[5]);
            raw.resize(quorvix::entry_point::kLength);
            const EntryPointRecord entry = quorvix::e2e::EntryPointRecordOf(raw, ep.StructureTableAddress);
            Expected expected;
            if (BuildExpected(lists, entry, &expected))
                RunThreads(static_cast<unsigned>(std::atoi(argv[3])), static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)), expected);
            quorvix::ResetDecodeState();
        }
    }
    std::fflush(stdout);
    FreeLibrary(dll);
    std::printf("freed companion %s\n", CompanionState());
    return 0;
}
