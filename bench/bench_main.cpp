// quorvix_bench: decode, its limit, queries, load and a peer, side by side
// in one run.  Prints one JSON line per measurement (the median of repeated
// runs) and one per goal.  bench/run.sh builds and runs both variants.
//
//   quorvix_bench --fixtures DIR [--runs N] [--dmidecode PATH] [--quick]
//   quorvix_bench --decode-once DUMP     (the whole-process counterpart of the peer)
//   quorvix_bench --load-firmware [--runs N] [--quick]
//                                        (run as a program that sees Windows 8:
//                                        the firmware-table load against a C DLL)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clobber.h"
#include "decode/decode.h"
#include "host.h"
#include "load_firmware.h"
#include "output.h"
#include "limit.h"
#include "quorvix.h"
#include "table_gen.h"

namespace bench {
namespace {

using quorvix::TableView;

// The view borrows the vector's storage, so the vector must outlive it and not be resized
// meanwhile. The length is cut to 32 bits, so a table has to stay below 4 GiB.
TableView View(const std::vector<uint8_t> &t) {
    TableView v;
    v.base = t.data();
    v.length = static_cast<uint32_t>(t.size());
    return v;
}

// The bytes are the structure table alone, cut out of any dump that held it; the name only labels
// the output lines.
struct Table {
    std::string name;
    std::vector<uint8_t> bytes;
};

// ---- 1 and 2: decode and its limit -----------------------------------------
struct DecodeFigures {
    uint64_t decode_ns;
    uint64_t limit_ns;
};

// Times the decoder and LimitWalk alternately in each run, so that a drift in machine speed falls
// on both. Both leave their blocks in the same decode state, so it is reset before each of them,
// outside the timed span.
DecodeFigures MeasureDecode(const Table &t, unsigned runs) {
    const TableView view = View(t.bytes);
    std::vector<uint64_t> decode, limit;
    uint32_t structures = 0;
    for (unsigned r = 0; r <= runs; ++r) {  // run 0 warms caches and the heap
        quorvix::ResetDecodeState();
        uint64_t t0 = NowNs();
        quorvix::WalkStructureTable(t.bytes.data(), view.length);
        uint64_t t1 = NowNs();
        if (r) decode.push_back(t1 - t0);
        quorvix::ResetDecodeState();
        t0 = NowNs();
        structures = LimitWalk(view);
        t1 = NowNs();
        if (r) limit.push_back(t1 - t0);
    }
    quorvix::ResetDecodeState();
    const DecodeFigures f = {Median(decode), Median(limit)};
    // The per-structure figures divide by this count of the whole table. LimitWalk's own count
    // covers types 0 to 15 alone, so it is printed separately as decoded_structures.
    const uint32_t all = CountStructures(t.bytes);
    for (int which = 0; which < 2; ++which) {
        // One byte per nanosecond is 1000 MB/s, hence the factor 1e3 below: 1048576 bytes in
        // 2000000 ns print as about 524 MB/s.
        const double ns = static_cast<double>(which ? f.limit_ns : f.decode_ns);
        Line(which ? "limit" : "decode")
            .Str("table", t.name)
            .Num("bytes", static_cast<double>(t.bytes.size()))
            .Num("structures", all)
            .Num("decoded_structures", structures)
            .Num("runs", runs)
            .Num("median_ns", ns)
            .Num("ns_per_structure", ns / all)
            .Num("mb_per_s", static_cast<double>(t.bytes.size()) / ns * 1e3);
    }
    Line("decode_over_limit").Str("table", t.name).Num("ratio", static_cast<double>(f.decode_ns) / static_cast<double>(f.limit_ns));
    return f;
}

// A load decodes once, in a process whose heap and caches hold nothing of
// the table; repeated runs instead find the previous run's heap blocks and
// a small table still in the caches.  The cold figures write through a
// buffer larger than the caches before each run, so that both sizes start
// from memory.
std::vector<uint8_t> g_evict;

// The buffer is allocated on the first call and kept for later ones. Touching one byte in every 64
// reaches each 64-byte line, 1572864 of them in 96 MiB, and Clobber keeps the compiler from
// dropping the increments.
void EvictCaches() {
    if (g_evict.empty()) g_evict.assign(96u << 20, 0);
    for (size_t i = 0; i < g_evict.size(); i += 64) ++g_evict[i];
    Clobber(g_evict.data());
}

// Returns the median decode time with the caches displaced before each run. Run 0 is discarded, as
// in MeasureDecode.
uint64_t MeasureColdDecode(const Table &t, unsigned runs) {
    std::vector<uint64_t> decode;
    for (unsigned r = 0; r <= runs; ++r) {
        // Reset comes before the eviction: freeing the old blocks afterwards would pull parts of
        // the heap back into the caches. Both steps stay outside the timed span.
        quorvix::ResetDecodeState();
        EvictCaches();
        const uint64_t t0 = NowNs();
        quorvix::WalkStructureTable(t.bytes.data(), static_cast<uint32_t>(t.bytes.size()));
        const uint64_t t1 = NowNs();
        if (r) decode.push_back(t1 - t0);
    }
    quorvix::ResetDecodeState();
    const uint64_t ns = Median(decode);
    Line("decode_cold")
        .Str("table", t.name)
        .Num("runs", runs)
        .Num("median_ns", static_cast<double>(ns))
        .Num("ns_per_structure", static_cast<double>(ns) / CountStructures(t.bytes));
    return ns;
}

// Scales the run count by table size. With the default base of 11, a table of up to 64 KiB gets
// 110 runs, one of up to 1 MiB gets 22, and a larger one 11.
unsigned RunsFor(size_t bytes, unsigned base) {
    // Small tables take microseconds: more runs steady the median.
    if (bytes <= (64u << 10)) return base * 10;
    if (bytes <= (1u << 20)) return base * 2;
    return base;
}

// ---- 3: queries --------------------------------------------------------------
struct QueryCase {
    // Query codes run two ahead of the structure types: codes 2, 6 and 13 read the record lists of
    // types 0, 4 and 11, which is why the copies use code - 2.
    uint32_t code;
    uint32_t size;
    // True when the caller also supplies a linked buffer, whose address goes into the Link field
    // of the first one.
    bool second_buffer;
};

// The position in this array also selects the buffer in ThreadWork, and the loops there count to
// 3; a new case means changing those as well.
const QueryCase kQueries[] = {{2, sizeof(BiosRecord), false},
                              {6, sizeof(ProcessorRecord), true},
                              {13, sizeof(OemStringsRecord), false}};

// Alignment puts out, second and count on separate 64-byte lines and rounds the size up to 192
// bytes, so neighbouring elements share no line. Each q.size must fit in 64 bytes.
struct alignas(64) QueryBuffers {
    uint8_t out[64];
    uint8_t second[64];
    uint32_t count;
};

// Clears the buffers, then stores the address of second in out where the case needs it; the other
// order would wipe the address. That address points into *b itself, so the struct must not be
// moved or copied afterwards.
void PrepareBuffers(QueryBuffers *b, const QueryCase &q) {
    std::memset(b, 0, sizeof *b);
    if (q.second_buffer) quorvix::PutAddress(b->out, offsetof(ProcessorRecord, Link), quorvix::AddressOf(b->second));
}

// Times a whole batch between two clock reads, which spreads the cost of the clock over all calls.
// The table must already be decoded. A query that fails ends the program, since a quick failure
// would otherwise pass for a quick query.
uint64_t QueryBatch(const QueryCase &q, QueryBuffers *b, uint32_t calls) {
    const uint64_t t0 = NowNs();
    for (uint32_t i = 0; i < calls; ++i) {
        if (VEXOIoControl(q.code, nullptr, 0, b->out, q.size, &b->count) != 1) std::abort();
    }
    return NowNs() - t0;
}

volatile uint32_t g_copy_size;  // the size reaches memcpy at run time, as in the query

// The yardstick for QueryBatch: the same record bytes go to the same buffers with plain memcpy.
// The record addresses are looked up before the clock starts, so the figure holds the copies
// alone.
uint64_t MemcpyBatch(const QueryCase &q, QueryBuffers *b, uint32_t calls) {
    const uint8_t *first = quorvix::ListHead(q.code - 2);
    const uint8_t *second = quorvix::RecordLink(q.code - 2, first);
    g_copy_size = q.size;
    const uint32_t n = g_copy_size;
    const uint64_t t0 = NowNs();
    for (uint32_t i = 0; i < calls; ++i) {
        std::memcpy(b->out, first, n);
        if (q.second_buffer) std::memcpy(b->second, second, n);
        // Each pass stores the same bytes to the same place; without this barrier the compiler
        // could merge the passes into one.
        Clobber(b);
    }
    return NowNs() - t0;
}

// Each thread gets its own element, so threads write to no common buffer. buffers[k] is prepared
// for kQueries[k] and must be used with that case.
struct ThreadWork {
    QueryBuffers buffers[3];
    uint32_t rounds;
};

// Results are not checked here, which keeps the loop short; QueryBatch has by then run the same
// three codes against the same decoded table and aborts on a failure.
void QueryThread(void *p) {
    auto *w = static_cast<ThreadWork *>(p);
    for (uint32_t i = 0; i < w->rounds; ++i) {
        for (int k = 0; k < 3; ++k) {
            const QueryCase &q = kQueries[k];
            VEXOIoControl(q.code, nullptr, 0, w->buffers[k].out, q.size, &w->buffers[k].count);
        }
    }
}

// The same bytes copied with memcpy from the same records: what the machine
// itself gives a copy of this size at N threads.
void MemcpyThread(void *p) {
    auto *w = static_cast<ThreadWork *>(p);
    // This is 0 while the threads run, so q.size + n2 is just q.size, but the compiler cannot know
    // that. Any other value would make the copies run past the record size.
    const uint32_t n2 = g_copy_size;
    for (uint32_t i = 0; i < w->rounds; ++i) {
        for (int k = 0; k < 3; ++k) {
            const QueryCase &q = kQueries[k];
            const uint8_t *first = quorvix::ListHead(q.code - 2);
            std::memcpy(w->buffers[k].out, first, q.size + n2);
            if (q.second_buffer) std::memcpy(w->buffers[k].second, quorvix::RecordLink(q.code - 2, first), q.size + n2);
            Clobber(w->buffers[k].out);
        }
    }
}

// Decodes the table once and leaves the result in place for all the queries and copies below, then
// resets it at the end. Single-thread batches come first, then the aggregate rates.
void MeasureQueries(const std::vector<uint8_t> &vmware, unsigned runs, bool quick) {
    quorvix::ResetDecodeState();
    quorvix::WalkStructureTable(vmware.data(), static_cast<uint32_t>(vmware.size()));
    const uint32_t calls = quick ? 20000 : 200000;
    QueryBuffers b;
    for (const QueryCase &q : kQueries) {
        std::vector<uint64_t> query, copy;
        for (unsigned r = 0; r <= runs; ++r) {
            // Prepared anew for every run, because MemcpyBatch copies the stored record over out,
            // including the Link field that QueryBatch needs to hold the address of second. For
            // the same reason the query is timed before the copy.
            PrepareBuffers(&b, q);
            const uint64_t tq = QueryBatch(q, &b, calls);
            const uint64_t tm = MemcpyBatch(q, &b, calls);
            if (r) {
                query.push_back(tq);
                copy.push_back(tm);
            }
        }
        // The median is of whole batches: 8000000 ns for 200000 calls gives 40 ns per call.
        const double query_ns = static_cast<double>(Median(query)) / calls;
        const double copy_ns = static_cast<double>(Median(copy)) / calls;
        const double bytes = q.second_buffer ? 2.0 * q.size : q.size;
        Line("query").Num("code", q.code).Num("bytes", bytes).Num("runs", runs).Num("calls", calls).Num("ns_per_call", query_ns);
        Line("memcpy").Num("code", q.code).Num("bytes", bytes).Num("runs", runs).Num("calls", calls).Num("ns_per_call", copy_ns);
        Goal("query_over_memcpy", query_ns / copy_ns, "<=", 2.0, "code " + std::to_string(q.code));
    }

    // Aggregate rate: every thread cycles through codes 2, 6 and 13.
    const unsigned cores = CoreCount();
    const uint32_t rounds = quick ? 20000 : 300000;
    // Both single rates are set in the pass with n == 1 and divide every later rate, so 1 has to
    // stay first in the list of thread counts.
    double single_rate = 0;
    double single_copy_rate = 0;
    g_copy_size = 0;  // added to each size at run time, so memcpy cannot be inlined away
    for (unsigned n : {1u, 2u, 4u, 8u}) {
        // Sized once and not grown: args and the Link fields hold addresses inside these elements,
        // which a reallocation would leave dangling.
        std::vector<ThreadWork> work(n);
        std::vector<void *> args(n);
        for (unsigned i = 0; i < n; ++i) {
            // One preparation serves all query runs of this thread count. The copy runs overwrite
            // the Link field, so they come after the last query run.
            for (int k = 0; k < 3; ++k) PrepareBuffers(&work[i].buffers[k], kQueries[k]);
            work[i].rounds = rounds;
            args[i] = &work[i];
        }
        std::vector<uint64_t> wall;
        for (unsigned r = 0; r <= runs; ++r) {
            const uint64_t ns = RunThreads(n, QueryThread, args.data());
            if (r) wall.push_back(ns);
        }
        // Three queries per round and thread: at 8 threads and 300000 rounds, 7200000 calls.
        // Dividing by the median wall time in nanoseconds and multiplying by 1e9 gives calls per
        // second.
        const double total_calls = 3.0 * rounds * n;
        const double rate = total_calls / static_cast<double>(Median(wall)) * 1e9;
        if (n == 1) single_rate = rate;
        Line("query_threads").Num("threads", n).Num("cores", cores).Num("runs", runs).Num("calls", total_calls)
            .Num("calls_per_s", rate).Num("speedup", rate / single_rate);
        std::vector<uint64_t> copy_wall;
        for (unsigned r = 0; r <= runs; ++r) {
            const uint64_t ns = RunThreads(n, MemcpyThread, args.data());
            if (r) copy_wall.push_back(ns);
        }
        const double copy_rate = total_calls / static_cast<double>(Median(copy_wall)) * 1e9;
        if (n == 1) single_copy_rate = copy_rate;
        Line("memcpy_threads").Num("threads", n).Num("cores", cores).Num("runs", runs).Num("copies", total_calls)
            .Num("copies_per_s", copy_rate).Num("speedup", copy_rate / single_copy_rate);
        if (n > 1) {
            // No speedup is expected beyond the core count: 8 threads on 4 cores must reach 0.75 *
            // 4 = 3.0, and 2 threads on the same machine 1.5.
            const double want = 0.75 * std::min(n, cores);
            Goal("thread_speedup", rate / single_rate, ">=", want, std::to_string(n) + " threads");
        }
    }
    quorvix::ResetDecodeState();
}

// ---- 4: load (Windows) -------------------------------------------------------
void MeasureLoad(const std::vector<uint8_t> &dump, const std::string &image, unsigned runs) {
#ifdef _WIN32
    // Loads the same DLL alternately with two images, the real one and a copy whose table length
    // is zero; the difference between the medians is what the decode adds to a load.
    const std::string folder = ProgramFolder();
    const std::string dll = folder + "QUORVIX.dll";
    const std::string companion = folder + "VEXOHWIO.DLL";
    if (ReadFile(dll).empty() || ReadFile(companion).empty()) {
        Line("load").Str("skipped", "QUORVIX.dll or VEXOHWIO.DLL missing beside the program");
        return;
    }
    // Starts as a full copy of the dump; ZeroTableLength then changes the copy, so the caller's
    // dump stays as it was.
    std::vector<uint8_t> empty = dump;
    const std::string empty_image = folder + "VMWare-length0.bin";
    if (!ZeroTableLength(&empty) || !WriteFile(empty_image, empty)) {
        Line("load").Str("skipped", "cannot write the zero-length image");
        return;
    }
    // Index 0 is the full table and index 1 the zero-length one. The names, the times and the
    // final ratio all rely on this order.
    const std::string images[2] = {image, empty_image};
    const char *names[2] = {"vmware", "length0"};
    std::vector<uint64_t> times[2];
    for (unsigned r = 0; r < runs + 3; ++r) {  // three rounds to warm the loader
        for (int k = 0; k < 2; ++k) {
            SetEnv("VEXOHWIO_IMAGE", images[k]);
            const uint64_t ns = LoadFreeNs(dll);
            if (!ns) {
                Line("load").Str("image", names[k]).Str("skipped", "LoadLibrary failed");
                return;
            }
            if (r >= 3) times[k].push_back(ns);
        }
    }
    for (int k = 0; k < 2; ++k) {
        // What the load built: the entry point (code 1) and the BIOS record (code 2).
        SetEnv("VEXOHWIO_IMAGE", images[k]);
        // Asked after the timing, each through a load of its own, so the queries do not enter the
        // medians. A result of 1 counts as the record being there.
        const int entry_point = QueryThroughLibrary(dll, 1, sizeof(EntryPointRecord)),
                  bios = QueryThroughLibrary(dll, 2, sizeof(BiosRecord));
        Line("load").Str("image", names[k]).Num("runs", runs).Num("median_ns", static_cast<double>(Median(times[k])))
            .Bool("entry_point_record", entry_point == 1).Bool("bios_record", bios == 1);
    }
    // The extra time as a fraction: medians of 1.1 ms and 1.0 ms give 0.10, inside the goal of
    // 0.20.
    const double added = static_cast<double>(Median(times[0])) / static_cast<double>(Median(times[1])) - 1.0;
    Goal("load_added_by_decode", added, "<=", 0.20, "VMWare table vs length 0");
#else
    (void)dump;
    (void)image;
    (void)runs;
#endif
}

// ---- 5: the peer (native) ----------------------------------------------------
void MeasurePeer(const std::string &dmidecode, const std::string &image, unsigned runs) {
#ifndef _WIN32
    // The two comparison processes are this benchmark started again in modes that Main answers at
    // once. The idle one does nothing, so its time is the cost of starting and ending a process.
    const std::string self = ProgramFolder() + "quorvix_bench";
    const std::vector<std::string> peer = {dmidecode, "--from-dump", image};
    const std::vector<std::string> ours = {self, "--decode-once", image};
    const std::vector<std::string> idle = {self, "--idle"};
    std::vector<uint64_t> t_peer, t_ours, t_idle;
    for (unsigned r = 0; r < runs + 2; ++r) {
        // The three programs take turns within a round, so a slow spell of the machine touches all
        // of them. The first two rounds are discarded as warm-up.
        const uint64_t a = RunProcessNs(peer), b = RunProcessNs(ours), c = RunProcessNs(idle);
        if (!a || !b || !c) {
            Line("peer").Str("skipped", "a process failed: " + dmidecode);
            return;
        }
        if (r >= 2) {
            t_peer.push_back(a);
            t_ours.push_back(b);
            t_idle.push_back(c);
        }
    }
    const double p = static_cast<double>(Median(t_peer)), o = static_cast<double>(Median(t_ours)),
                 i = static_cast<double>(Median(t_idle));
    Line("peer").Str("program", "dmidecode --from-dump VMWare.bin >/dev/null").Num("runs", runs).Num("median_ns", p);
    Line("peer").Str("program", "quorvix_bench --decode-once VMWare.bin").Num("runs", runs).Num("median_ns", o);
    Line("peer").Str("program", "quorvix_bench --idle (process cost alone)").Num("runs", runs).Num("median_ns", i);
    // With 3.0 ms for the peer, 1.2 ms for ours and 1.0 ms idle, the plain ratio is 2.5, and
    // without the process cost it is 2.0 / 0.2 = 10.
    Line("peer_ratio").Num("dmidecode_over_ours", p / o).Num("dmidecode_over_ours_without_process_cost", (p - i) / (o - i));
#else
    (void)dmidecode;
    (void)image;
    (void)runs;
#endif
}

// The result becomes the exit status: 2 when the dump holds no readable table, 1 when the decode
// left no type 0 record, 0 otherwise. RunProcessNs reports a nonzero status as a failure, so a
// failed decode is not timed as a fast one.
int DecodeOnce(const std::string &path) {
    const std::vector<uint8_t> dump = ReadFile(path);
    uint32_t offset = 0, length = 0;
    if (!TableInDump(dump, &offset, &length)) return 2;
    quorvix::WalkStructureTable(dump.data() + offset, length);
    return quorvix::ListHead(0) ? 0 : 1;
}

int Main(int argc, char **argv) {
    std::string fixtures, dmidecode = "/usr/sbin/dmidecode";
    unsigned runs = 11;
    bool quick = false, load_firmware = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value matches only when another argument follows; as the last
        // argument it falls through to the usage message. A run count that is not a number, or is
        // below 1, becomes 1.
        const bool more = i + 1 < argc;
        if (a == "--decode-once" && more) return DecodeOnce(argv[i + 1]);
        if (a == "--idle") return 0;
        if (a == "--load-firmware") load_firmware = true;
        else if (a == "--fixtures" && more) fixtures = argv[++i];
        else if (a == "--dmidecode" && more) dmidecode = argv[++i];
        else if (a == "--runs" && more) runs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        else if (a == "--quick") quick = true;
        else {
            std::fprintf(stderr, "usage: %s --fixtures DIR [--runs N] [--dmidecode PATH] [--quick]\n", argv[0]);
            return 2;
        }
    }
    // Applied after all arguments are read, so --quick caps the runs at 3 whether it stands before
    // or after --runs.
    if (quick) runs = std::min(runs, 3u);
    if (load_firmware) return MeasureFirmwareLoad(quick ? 20 : runs * 40);
    const std::string image = fixtures + "/public/u-root/VMWare.bin";
    const std::vector<uint8_t> dump = ReadFile(image);
    uint32_t offset = 0, length = 0;
    if (!TableInDump(dump, &offset, &length)) {
        std::fprintf(stderr, "cannot read the dump %s\n", image.c_str());
        return 2;
    }

    // The order is fixed by the code below: entries 0 to 3 get the decode_over_limit goal, the
    // growths pair entries 2 to 7 by index, and entry 0 feeds the queries.
    std::vector<Table> tables;
    tables.push_back({"VMWare.bin", std::vector<uint8_t>(dump.data() + offset, dump.data() + offset + length)});
    tables.push_back({"mixed-64KiB", MixedTable(64u << 10)});
    tables.push_back({"mixed-1MiB", MixedTable(1u << 20)});
    tables.push_back({"mixed-16MiB", MixedTable(16u << 20)});
    tables.push_back({"type4-10000", OneTypeTable(4, 10000)});
    tables.push_back({"type4-100000", OneTypeTable(4, 100000)});
    tables.push_back({"type7-10000", OneTypeTable(7, 10000)});
    tables.push_back({"type7-100000", OneTypeTable(7, 100000)});

    Line("machine").Num("cores", CoreCount()).Num("runs", runs).Bool("quick", quick);
    std::vector<DecodeFigures> figures;
    // figures runs parallel to tables, so one index serves both.
    for (const Table &t : tables) figures.push_back(MeasureDecode(t, RunsFor(t.bytes.size(), runs)));
    for (size_t k = 0; k < 4; ++k) {
        Goal("decode_over_limit", static_cast<double>(figures[k].decode_ns) / static_cast<double>(figures[k].limit_ns),
             "<=", 1.5, tables[k].name);
    }
    // The growth with warm caches: figures, not goals.  They measure the
    // caches as much as the decode, and flap between runs on an idle machine.
    const struct {
        const char *name;
        // Indexes into tables and figures of the two sizes compared.
        size_t small, large;
        // A little above linear growth: 16 times the data may take 17 times as long, and 10 times
        // the structures 11 times.
        double bound;   // of the cold growth, the goal
        const char *detail;
    } growths[] = {{"linear_16MiB_over_1MiB", 2, 3, 17.0, "16x the data"},
                   {"linear_type4_100000_over_10000", 4, 5, 11.0, "10x the structures"},
                   {"linear_type7_100000_over_10000", 6, 7, 11.0, "10x the structures"}};
    for (const auto &g : growths) {
        Line("growth_warm")
            .Str("growth", g.name)
            .Str("tables", tables[g.large].name + " / " + tables[g.small].name)
            .Num("ratio", static_cast<double>(figures[g.large].decode_ns) / static_cast<double>(figures[g.small].decode_ns));
    }

    // The growth once more, each run starting from memory, as at a real
    // load: the per-structure growth that is the goal.
    for (const auto &g : growths) {
        // The run count here is fixed and small instead of following --runs, since each run also
        // walks the 96 MiB eviction buffer.
        const double a = static_cast<double>(MeasureColdDecode(tables[g.small], quick ? 3 : 7));
        const double b = static_cast<double>(MeasureColdDecode(tables[g.large], quick ? 3 : 7));
        Line("growth_cold").Str("tables", tables[g.large].name + " / " + tables[g.small].name).Num("ratio", b / a);
        Goal((std::string(g.name) + "_cold").c_str(), b / a, "<=", g.bound, g.detail);
    }

    MeasureQueries(tables[0].bytes, runs, quick);
    // The load measurement takes the whole dump, because the DLL is given an image file; the
    // queries above take only the table cut out of it.
    MeasureLoad(dump, image, quick ? 5 : runs * 4);
    MeasurePeer(dmidecode, image, quick ? 3 : runs * 2);
    // Nothing here looks at whether a goal was met; that is left to whoever reads the printed
    // lines.
    return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char **argv) { return bench::Main(argc, argv); }
