#include "keywords.h"

#include <cctype>
#include <cstring>

#include "names.h"

namespace inventory {
namespace {

using V = KeywordValue;

const Keyword kKeywords[] = {
    {"bios-vendor", 0, 0x04, V::kString},
    {"bios-version", 0, 0x05, V::kString},
    {"bios-release-date", 0, 0x08, V::kString},
    {"system-manufacturer", 1, 0x04, V::kString},
    {"system-product-name", 1, 0x05, V::kString},
    {"system-version", 1, 0x06, V::kString},
    {"system-serial-number", 1, 0x07, V::kString},
    {"baseboard-manufacturer", 2, 0x04, V::kString},
    {"baseboard-product-name", 2, 0x05, V::kString},
    {"baseboard-version", 2, 0x06, V::kString},
    {"baseboard-serial-number", 2, 0x07, V::kString},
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

// What dmidecode prints for a code the SMBIOS standard gives no name.
const char kDmidecodeUnnamed[] = "<OUT OF SPEC>";

// dmidecode shows a string with every control byte, DEL and byte above
// 0x7F as '.'.
std::string Printable(const std::string &bytes) {
    std::string s = bytes;
    for (char &c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) c = '.';
    }
    return s;
}

std::string StringText(const Referent &referent) {
    return referent.string ? Printable(referent.string->bytes) : "Not Specified";
}

// The record field copied from structure offset (never the header).
size_t FieldIndex(const RecordLayout &layout, int offset) {
    for (size_t i = 0; i < layout.fields.size(); ++i)
        if (layout.fields[i].structure_offset == offset && offset >= 4) return i;
    return layout.fields.size();
}

std::string ManufacturerOf(const Record &record) {
    const size_t i = FieldIndex(*record.layout, 0x07);
    if (i == record.layout->fields.size() || !record.referents[i].string) return "";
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
                                uint8_t bcd_revision) {
    if (family == 0x30 && bcd_revision == 0x20 && length >= 0x08 && MadeBy(manufacturer, "Intel"))
        return "Pentium Pro";
    if (family == 0xBE) {
        if (length >= 0x08 && MadeBy(manufacturer, "Intel")) return "Core 2";
        if (length >= 0x08 && MadeBy(manufacturer, "AMD")) return "K7";
        return "Core 2 or K7";
    }
    if (family == 0xFE && length >= 0x2A) return "(Processor Family 2, not in the record)";
    const char *name = ProcessorFamilyName(family);
    return name ? name : kDmidecodeUnnamed;
}

void WriteKeyword(const Inventory &inv, const Keyword &keyword, std::ostream &out) {
    uint8_t bcd_revision = 0;
    if (inv.entry_point) bcd_revision = inv.entry_point->raw.size() > 14 ? inv.entry_point->raw[14] : 0;
    for (const Record &record : inv.by_type[static_cast<size_t>(keyword.type)]) {
        const RecordLayout &layout = *record.layout;
        const size_t i = FieldIndex(layout, keyword.offset);
        if (i == layout.fields.size()) continue;
        const FieldLayout &field = layout.fields[i];
        if (field.structure_offset >= record.Length()) continue;  // the structure is too short
        switch (keyword.value) {
        case V::kString: out << StringText(record.referents[i]); break;
        case V::kChassisType: {
            const char *name = ChassisTypeName(static_cast<uint8_t>(record.Integer(field)));
            out << (name ? name : kDmidecodeUnnamed);
            break;
        }
        case V::kProcessorFamily:
            out << ProcessorFamilyText(static_cast<uint8_t>(record.Integer(field)), record.Length(),
                                       ManufacturerOf(record), bcd_revision);
            break;
        case V::kFrequency: {
            const uint32_t mhz = record.Integer(field);
            if (mhz) out << mhz << " MHz"; else out << "Unknown";
            break;
        }
        }
        out << '\n';
    }
}

}  // namespace inventory
