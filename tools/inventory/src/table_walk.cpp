/*
 * Walks a structure table from start to end and puts what is wrong with it into words. WalkTable
 * counts the whole structures and notes where and why it had to stop, WalkLibraryTable runs it on
 * a copy of the library's table, and TableWarnings makes sentences from the result. An announced
 * count of 0 means that none is known.
 */
#include "table_walk.h"

#include <algorithm>
#include <cstddef>

#include "decode/extent.h"
#include "format.h"
#include "quorvix.h"
#include "reader.h"

namespace inventory {
namespace {

constexpr uint8_t kEndOfTable = 127;

std::string Structures(uint32_t n) { return std::to_string(n) + (n == 1 ? " structure" : " structures"); }

// Needs walk.stop to be set. The count covers only the whole structures before the stop, so the
// broken one has the next number.
std::string Where(const TableWalk &walk) {
    const TableWalk::Stop &s = *walk.stop;
    return "structure " + std::to_string(walk.structures + 1) + " at offset " + HexNumber(s.offset, 2) +
           " (type " + std::to_string(s.type) + ", handle " + HexNumber(s.handle, 2) + ", Length " +
           std::to_string(s.length) + ")";
}

}  // namespace

TableWalk WalkTable(const uint8_t *table, uint32_t length, uint16_t announced) {
    TableWalk walk;
    walk.length = length;
    walk.announced = announced;
    const quorvix::TableView view{table, length};
    bool ended = false;   // an end-of-table structure was passed
    uint32_t pos = 0;
    quorvix::StructureExtent e;
    for (; pos < length; pos = e.end) {
        // Tested before the next structure is read, so with 3 announced this is the offset where
        // the fourth begins. The first end found is kept, whether it comes from the count or from
        // an end-of-table structure.
        if (!walk.dmidecode_end && announced && walk.structures == announced) walk.dmidecode_end = pos;
        if (!quorvix::NextStructure(view, pos, &e)) break;
        if (e.type == kEndOfTable && !walk.dmidecode_end) walk.dmidecode_end = pos;
        // The walk goes on behind an end-of-table structure; the flag only keeps what follows it
        // from being reported as a stop.
        ended = ended || e.type == kEndOfTable;
        ++walk.structures;
    }
    // Capping pos at length keeps the subtraction and the range below from running past the table.
    walk.occupied = std::min(pos, length);
    // The stop reads four header bytes at pos, so fewer than that left over are not described.
    const bool header = length - walk.occupied >= 4;
    // Zero bytes after the last structure count as filling and give no stop.
    const bool padding = std::all_of(table + walk.occupied, table + length, [](uint8_t b) { return b == 0; });
    if (header && !padding && !ended) {
        TableWalk::Stop stop;
        stop.offset = pos;
        stop.type = table[pos];
        stop.length = table[pos + 1];
        stop.handle = quorvix::GetU16(table + pos + 2);
        stop.short_length = stop.length < 4;
        walk.stop = stop;
    }
    return walk;
}

std::optional<TableWalk> WalkLibraryTable(const LibraryAccess &library, const Inventory &inv, uint16_t announced) {
    if (!inv.library || inv.library->status != VEXO_STATUS_TABLE_READ || inv.library->table_address == 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    if (!ReadBytes(library, inv.library->table_address, inv.library->table_length, bytes)) return std::nullopt;
    TableWalk walk = WalkTable(bytes.data(), static_cast<uint32_t>(bytes.size()), announced);
    // WalkTable sees only the copied bytes, so the library's address is added here.
    walk.address = inv.library->table_address;
    return walk;
}

// SelectTypes drops the entry point, after which this gives 0, so the count has to be taken before
// a selection.
uint16_t EntryPointCount(const Inventory &inv) {
    return inv.entry_point ? static_cast<uint16_t>(ReadLE(inv.entry_point->raw, offsetof(EntryPointRecord, NumberOfStructures), 2))
                           : 0;
}

std::vector<std::string> TableWarnings(const TableWalk &walk) {
    std::vector<std::string> out;
    if (walk.stop) {
        const uint32_t rest = walk.length - walk.stop->offset;
        // A Length below 4 cannot even cover the header, so there is no way to step over the
        // structure. Otherwise its end was not found within the table.
        if (walk.stop->short_length)
            out.push_back("the table is broken: " + Where(walk) +
                          " has a Length below 4, so the structure after it cannot be found; QUORVIX.dll and"
                          " dmidecode stop there, and the " + std::to_string(rest) +
                          " bytes from there to the table's end are not read");
        else
            out.push_back("the table ends inside " + Where(walk) + ": it runs past the table's " +
                          std::to_string(walk.length) + " bytes (its strings are not closed by two NULs within"
                          " them); QUORVIX.dll and dmidecode stop there");
    }
    // Can follow a stop warning, since a broken structure is not counted: 40 announced with a stop
    // at the 39th gives 38 whole ones.
    if (walk.announced && walk.structures < walk.announced)
        out.push_back("the entry point announces " + Structures(walk.announced) + ", the table holds only " +
                      std::to_string(walk.structures) + " whole ones");
    else if (walk.announced && walk.structures > walk.announced)
        out.push_back("the table holds " + Structures(walk.structures) + ", more than the " +
                      std::to_string(walk.announced) +
                      " its entry point announces; dmidecode (and -s) stops after those");
    return out;
}

}  // namespace inventory
