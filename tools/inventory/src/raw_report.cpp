/*
 * Dumps the bytes of an Inventory as hex, one block for each record or structure. WriteRawReport
 * sets the order and numbers each list from 1, WriteRaw takes the code and name from the record's
 * layout, and WriteBytes prints a heading line followed by the bytes.
 */
#include <algorithm>

#include "format.h"
#include "quorvix.h"
#include "reports.h"

namespace inventory {
namespace {

const char *SourceText(Source source) {
    switch (source) {
    case Source::kQuery: return "as VEXOIoControl delivered it";
    case Source::kSecondBuffer: return "as code 6 delivered it into the second buffer";
    case Source::kLink: return "read at its link address";
    }
    return "";
}

void WriteBytes(uint32_t code, const char *name, size_t index, const std::vector<uint8_t> &raw, Source source,
                uint32_t address, std::ostream &out) {
    out << "code " << CodeText(code) << ' ' << name << " #" << index << ", "
        << raw.size() << " bytes, " << SourceText(source);
    // The address is 0 for records delivered into a buffer of the tool, so only those read from
    // library memory show one.
    if (address) out << ' ' << HexNumber(address, 4);
    out << '\n';
    for (size_t i = 0; i < raw.size(); i += 16) {
        // The last row may be short: 40 bytes give rows of 16, 16 and 8. An empty record gets its
        // heading only.
        const size_t n = std::min<size_t>(16, raw.size() - i);
        out << "    " << SpacedHex(raw.data() + i, n) << '\n';
    }
}

void WriteRaw(const Record &record, size_t index, std::ostream &out) {
    WriteBytes(record.layout->code, record.layout->record_name, index, record.raw, record.source, record.address, out);
}

}  // namespace

void WriteRawReport(const Inventory &inv, std::ostream &out) {
    if (inv.entry_point) WriteRaw(*inv.entry_point, 1, out);
    for (const auto &list : inv.by_type)
        for (size_t i = 0; i < list.size(); ++i) WriteRaw(list[i], i + 1, out);
    // SelectTypes drops the entry point but leaves library_record in place, so the selection has
    // to be tested here.
    if (inv.library_record && !inv.selected) WriteRaw(*inv.library_record, 1, out);
    for (const auto &[code, list] : inv.details)
        for (size_t i = 0; i < list.size(); ++i) WriteRaw(list[i], i + 1, out);
    for (uint32_t t = 0; t < inv.structures.size(); ++t)
        for (size_t i = 0; i < inv.structures[t].size(); ++i) {
            const StructureValue &s = inv.structures[t][i];
            WriteBytes(VEXO_QUERY_STRUCTURE(t), "StructureRecord", i + 1, s.raw, s.source, s.address, out);
        }
}

}  // namespace inventory
