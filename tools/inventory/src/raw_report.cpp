#include <algorithm>

#include "format.h"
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

void WriteRaw(const Record &record, size_t index, std::ostream &out) {
    out << "code " << record.layout->code << ' ' << record.layout->record_name << " #" << index
        << ", " << record.raw.size() << " bytes, " << SourceText(record.source);
    if (record.address) out << ' ' << HexNumber(record.address, 4);
    out << '\n';
    for (size_t i = 0; i < record.raw.size(); i += 16) {
        const size_t n = std::min<size_t>(16, record.raw.size() - i);
        out << "    " << SpacedHex(record.raw.data() + i, n) << '\n';
    }
}

}  // namespace

void WriteRawReport(const Inventory &inv, std::ostream &out) {
    if (inv.entry_point) WriteRaw(*inv.entry_point, 1, out);
    for (uint32_t code = 2; code <= 17; ++code) {
        const auto &list = inv.by_type[static_cast<size_t>(LayoutForCode(code)->type)];
        for (size_t i = 0; i < list.size(); ++i) WriteRaw(list[i], i + 1, out);
    }
}

}  // namespace inventory
