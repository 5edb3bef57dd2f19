/*
 * Prints single values by keyword, in the manner of dmidecode -s, one line for each structure that
 * has the value. FindKeyword looks a name up in a fixed table that gives the structure type, the
 * offset and the way to read it. WriteKeyword then takes the value from the typed records, or
 * hands over to WriteFromStructures when it has to come from the structure's own bytes and
 * strings. Both paths stop at the count BeforeEndOfTable gives.
 */
#include "keywords.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "dmi_text.h"
#include "names.h"
#include "processor_names.h"
#include "system_names.h"

namespace inventory {
namespace {

using V = KeywordValue;

// Offsets are those of the structure, not of the library's record. A revision names the second of
// its two bytes, so one length check covers both. KeywordList keeps this order.
const Keyword kKeywords[] = {
    {"bios-vendor", 0, 0x04, V::kString},
    {"bios-version", 0, 0x05, V::kString},
    {"bios-release-date", 0, 0x08, V::kString},
    {"bios-revision", 0, 0x15, V::kRevision},        // 0x14 and 0x15
    {"firmware-revision", 0, 0x17, V::kRevision},    // 0x16 and 0x17
    {"system-manufacturer", 1, 0x04, V::kString},
    {"system-product-name", 1, 0x05, V::kString},
    {"system-version", 1, 0x06, V::kString},
    {"system-serial-number", 1, 0x07, V::kString},
    {"system-uuid", 1, 0x08, V::kUuid},
    {"system-sku-number", 1, 0x19, V::kStructureString},
    {"system-family", 1, 0x1A, V::kStructureString},
    {"baseboard-manufacturer", 2, 0x04, V::kString},
    {"baseboard-product-name", 2, 0x05, V::kString},
    {"baseboard-version", 2, 0x06, V::kString},
    {"baseboard-serial-number", 2, 0x07, V::kString},
    {"baseboard-asset-tag", 2, 0x08, V::kStructureString},
    {"chassis-manufacturer", 3, 0x04, V::kString},
    {"chassis-type", 3, 0x05, V::kChassisType},
    {"chassis-version", 3, 0x06, V::kString},
    {"chassis-serial-number", 3, 0x07, V::kString},
    {"chassis-asset-tag", 3, 0x08, V::kString},
    {"processor-family", 4, 0x06, V::kProcessorFamily},
    {"processor-manufacturer", 4, 0x07, V::kString},
    {"processor-version", 4, 0x10, V::kString},
    {"processor-frequency", 4, 0x16, V::kFrequency},
};

std::string StringText(const Referent &referent) {
    return referent.string ? DmidecodePrintable(referent.string->bytes) : "Not Specified";
}

// A string number of the structure itself, as dmidecode resolves it.
std::string OwnString(const StructureValue &s, uint8_t number) {
    // String numbers start at 1. With three strings, 3 reads strings[2], 4 gives the bad index
    // text, and 0 means no string was set.
    if (number == 0) return "Not Specified";
    if (number > s.strings.size()) return "<BAD INDEX>";
    const auto &text = s.strings[number - 1u];
    return text ? DmidecodePrintable(text->bytes) : "Not Specified";
}

// The structures of a type that dmidecode -s reads: those before the first
// end-of-table structure and within the count the entry point announces
// (from the table's walk; without one, from the end-of-table StructureRecord);
// all when neither bounds them.
size_t BeforeEndOfTable(const Inventory &inv, int type, size_t all) {
    // end is an address, compared with where each structure's bytes lie. A table at 0x1000 with
    // its end at offset 0x200 gives 0x1200, so a structure at 0x1100 counts and one at 0x1300 does
    // not.
    uint32_t end = 0;
    if (inv.table && inv.table->dmidecode_end)
        end = inv.table->address + *inv.table->dmidecode_end;
    else if (!inv.table && !inv.structures[127].empty())
        end = inv.structures[127].front().formatted_address;
    else
        return all;
    size_t n = 0;
    for (const StructureValue &s : inv.structures[static_cast<size_t>(type)])
        if (s.formatted_address < end) ++n;
    // Callers use the result as the length of a prefix, so their lists must be in table order. all
    // can be the size of the typed list, which may be shorter than the one counted here.
    return std::min(n, all);
}

// The Processor Family 2 of a processor record, from its code 0x104 record.
uint16_t Family2Of(const Inventory &inv, const Record &cpu) {
    const Record *detail = DetailOf(inv, cpu);
    // 0 stands for no detail record. ProcessorFamilyText uses the value only when the one-byte
    // family is 0xFE.
    return detail ? static_cast<uint16_t>(FieldAt(*detail, 0x28)) : 0;
}

// The keywords that come from a structure's own bytes and strings.
void WriteFromStructures(const Inventory &inv, const Keyword &keyword, std::ostream &out) {
    const auto &list = inv.structures[static_cast<size_t>(keyword.type)];
    const size_t n = BeforeEndOfTable(inv, keyword.type, list.size());
    const auto at = static_cast<size_t>(keyword.offset);
    for (size_t i = 0; i < n; ++i) {
        const StructureValue &s = list[i];
        // A structure too short for the field prints no line at all. The second test covers
        // formatted bytes that were not fully read.
        if (at >= s.length || at >= s.formatted.size()) continue;
        const uint8_t *data = s.formatted.data();
        switch (keyword.value) {
        case V::kRevision:
            // The bytes 05 11 print as 5.17; unsigned keeps them from being written as characters.
            // A 0xFF in either byte prints nothing.
            if (data[at - 1] != 0xFF && data[at] != 0xFF)
                out << unsigned{data[at - 1]} << '.' << unsigned{data[at]} << '\n';
            break;
        case V::kUuid:
            // dmidecode reads the 16 bytes from the offset on.
            if (s.formatted.size() >= at + 16) out << UuidText(data + at, DmidecodeVersion(inv)) << '\n';
            break;
        default: out << OwnString(s, data[at]) << '\n'; break;
        }
    }
}

std::string ManufacturerOf(const Record &record) {
    size_t i = 0;
    // An empty result matches no maker in MadeBy, so family 0xBE then gets the name that covers
    // both.
    if (!FieldFrom(*record.layout, 0x07, &i) || !record.referents[i].string) return "";
    return record.referents[i].string->bytes;
}

bool StartsWithNoCase(const std::string &s, const char *prefix) {
    const size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool MadeBy(const std::string &manufacturer, const char *maker) {
    // The spelling must match exactly inside the text but not at its start: "Genuine Intel" and
    // "INTEL CORP" are both Intel, "Genuine INTEL" is not.
    return manufacturer.find(maker) != std::string::npos || StartsWithNoCase(manufacturer, maker);
}

}  // namespace

const Keyword *FindKeyword(const std::string &name) {
    for (const Keyword &k : kKeywords)
        if (name == k.name) return &k;
    return nullptr;
}

std::string KeywordList(const char *separator) {
    std::string list;
    for (const Keyword &k : kKeywords) list += (list.empty() ? "" : separator) + std::string(k.name);
    return list;
}

std::string ProcessorFamilyText(uint8_t family, uint8_t length, const std::string &manufacturer,
                                uint16_t version, uint16_t family2) {
    if (family == 0x30 && version == 0x0200 && length >= 0x08 && MadeBy(manufacturer, "Intel"))
        return "Pentium Pro";
    // Family 0xFE defers to the two bytes at 0x28 and 0x29, which exist only from length 0x2A on;
    // a shorter structure keeps 0xFE as its code.
    const uint16_t code = family == 0xFE && length >= 0x2A ? family2 : family;
    if (code == 0xBE) {
        // 0xBE is shared by two makers' families, so the manufacturer decides. Its string number
        // is byte 0x07, hence the length of at least 0x08.
        if (length >= 0x08 && MadeBy(manufacturer, "Intel")) return "Core 2";
        if (length >= 0x08 && MadeBy(manufacturer, "AMD")) return "K7";
        return "Core 2 or K7";
    }
    return OrUnnamed(ProcessorFamily2Name(code));
}

void WriteKeyword(const Inventory &inv, const Keyword &keyword, std::ostream &out) {
    if (keyword.value == V::kStructureString || keyword.value == V::kRevision || keyword.value == V::kUuid)
        return WriteFromStructures(inv, keyword, out);
    const uint16_t version = DmidecodeVersion(inv);
    const auto &records = inv.by_type[static_cast<size_t>(keyword.type)];
    const size_t n = BeforeEndOfTable(inv, keyword.type, records.size());
    for (size_t r = 0; r < n; ++r) {
        const Record &record = records[r];
        size_t i = 0;
        const FieldSpec *from = FieldFrom(*record.layout, keyword.offset, &i);
        if (!from) continue;
        const FieldSpec &field = *from;
        if (field.structure_offset >= record.Length()) continue;  // the structure is too short
        switch (keyword.value) {
        case V::kString: out << StringText(record.referents[i]); break;
        case V::kChassisType: out << OrUnnamed(ChassisTypeName(static_cast<uint8_t>(record.Integer(field)))); break;
        case V::kProcessorFamily:
            out << ProcessorFamilyText(static_cast<uint8_t>(record.Integer(field)), record.Length(),
                                       ManufacturerOf(record), version, Family2Of(inv, record));
            break;
        case V::kFrequency: {
            const uint32_t mhz = record.Integer(field);
            if (mhz) out << mhz << " MHz"; else out << "Unknown";
            break;
        }
        default: break;  // written from the StructureRecords above
        }
        out << '\n';
    }
}

}  // namespace inventory
