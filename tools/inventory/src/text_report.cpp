#include <algorithm>
#include <string>

#include "dmi_text.h"
#include "format.h"
#include "names.h"
#include "reports.h"
#include "summary.h"

namespace inventory {
namespace {

std::string Names(const FieldSpec &field, uint32_t value) {
    const std::vector<NamePart> parts = NameValue(field.names, value);
    if (parts.size() == 1) return parts[0].name ? std::string(" = ") + parts[0].name : "";
    std::string out;
    for (const NamePart &part : parts) {
        out += out.empty() ? " = " : "; ";
        out += std::string(part.label) + ": " + (part.name ? part.name : std::to_string(part.value));
    }
    return out;
}

// No value stands for a reference of 0 and differs from an empty string, which is printed as
// quoted text.
std::string StringText(const std::optional<StringValue> &s) {
    if (!s) return "(none)";
    std::string text = QuotedText(s->bytes);
    if (!s->complete) text += " (cut short: the rest cannot be read)";
    return text;
}

// A field as its kind shows it: the library's values as numbers, copied
// bytes in hex, references as what they refer to; the addresses of this
// process (which differ from run to run) not at all.
void WriteField(const Record &record, const FieldSpec &field, const Referent &ref, std::ostream &out) {
    const uint32_t value = record.Integer(field);
    const std::string label = "    " + std::string(field.name) + ": ";
    switch (field.kind) {
    case FieldKind::kInteger:
    case FieldKind::kStringCount:
    case FieldKind::kLibrary:
        out << label << HexAndDecimal(value, field.width) << Names(field, value) << '\n';
        break;
    case FieldKind::kBytes:
    case FieldKind::kQword:
        out << label << SpacedHex(record.raw.data() + field.record_offset, field.width) << '\n';
        break;
    case FieldKind::kChars:
        out << label
            << QuotedText(std::string(record.raw.begin() + field.record_offset,
                                      record.raw.begin() + field.record_offset + field.width))
            << '\n';
        break;
    case FieldKind::kString:
        out << label << StringText(ref.string) << '\n';
        break;
    case FieldKind::kTableAddress:
    case FieldKind::kFormatted:
        out << label << "(an address in this process; --json shows it)\n";
        break;
    case FieldKind::kBiosExtension:
        if (value == 0)
            out << label << "(none)\n";
        else if (!ref.readable)
            out << label << "(cannot be read)\n";
        else
            out << label << SpacedHex(ref.extension) << '\n';
        break;
    case FieldKind::kHandleArray: {
        out << label << (ref.readable ? std::to_string(ref.handles.size()) : "(cannot be read)");
        for (uint16_t h : ref.handles) out << ' ' << HexNumber(h, 2);
        out << '\n';
        break;
    }
    case FieldKind::kStringArray:
        out << label << (ref.readable ? std::to_string(ref.strings.size()) : "(cannot be read)")
            << '\n';
        for (size_t i = 0; i < ref.strings.size(); ++i)
            out << "      " << i + 1 << ": " << StringText(ref.strings[i]) << '\n';
        break;
    }
}

// What the Length of an On Board Devices structure says about the record's
// two devices.
void WriteOnboardNote(const Record &record, std::ostream &out) {
    const unsigned length = record.Length();
    // Each device takes two bytes after the 4-byte header: Length 6 is one device, 8 is two, 10 is
    // three. Two devices match the record and need no note. The test for 4 keeps the unsigned
    // subtraction from wrapping on a shorter Length.
    const unsigned devices = length >= 4 ? (length - 4u) / 2u : 0u;
    if (devices == 1)
        out << "    (Length " << length
            << ": one device; Device Type 2 and Description String 2 come from the bytes"
               " after the formatted area)\n";
    else if (devices > 2)
        out << "    (Length " << length << ": " << devices
            << " devices; the record holds the first two)\n";
}

void WriteRecord(const Record &record, std::ostream &out) {
    const RecordSpec &layout = *record.layout;
    const size_t first = layout.type < 0 ? 0 : 3;  // the header is in the heading line
    for (size_t i = first; i < layout.field_count; ++i) WriteField(record, layout.fields[i], record.referents[i], out);
    if (layout.type == 10) WriteOnboardNote(record, out);
}

void WriteProcessorCheck(const ProcessorCheck &check, std::ostream &out) {
    // Not performed means the first query for code 6 already failed, so there is nothing to
    // compare.
    if (!check.performed) return;
    out << "\nProcessor query (code 6): ";
    if (check.problems.empty())
        out << "with and without a second buffer it delivers the same first record"
            << (check.second_buffer_filled ? ", and the second buffer received the next one.\n"
                                           : "; there is no second processor record.\n");
    else
        out << "the two ways disagree:\n";
    // Prints nothing after the sentence about agreement, since the list is empty then.
    for (const std::string &p : check.problems) out << "  " << p << '\n';
}

// The heading of one code's records; false when there are none.
bool Heading(const RecordSpec &layout, const char *part, size_t count, std::ostream &out) {
    out << "\nType " << layout.type << ", " << layout.structure_name << part << " (code " << CodeText(layout.code)
        << ", " << layout.record_name << "): ";
    if (count == 0) {
        out << "no record\n";
        return false;
    }
    out << count << (count == 1 ? " record\n" : " records\n");
    return true;
}

// The handle is the 16-bit number at bytes 2 and 3, after the type and Length bytes.
void WriteHandle(const Record &record, std::ostream &out) {
    out << "  Handle " << HexNumber(ReadLE(record.raw, 2, 2), 2) << ", Length " << unsigned{record.Length()} << '\n';
}

// The records of a typed code beyond code 17: as dmidecode prints them.
void WriteDetails(const Inventory &inv, const RecordSpec &layout, std::ostream &out) {
    const auto it = inv.details.find(layout.code);
    const size_t count = it == inv.details.end() ? 0 : it->second.size();
    if (!Heading(layout, layout.code == VEXO_QUERY_PROCESSOR_DETAIL ? ", later fields" : "", count, out)) return;
    for (const Record &record : it->second) {
        WriteHandle(record, out);
        for (const DmiLine &line : DmidecodeLines(record, StructureOf(inv, record), DmidecodeVersion(inv))) {
            out << "    " << line.label << ':' << (line.list ? "" : " " + line.value) << '\n';
            for (const std::string &item : line.items) out << "        " << item << '\n';
        }
    }
}

// A structure of a type without a typed record, as dmidecode -u shows one.
void WriteStructures(const std::vector<StructureValue> &list, int type, std::ostream &out) {
    // Unlike Heading, this says nothing about an absent type; otherwise the report would fill up
    // with types the table does not use.
    if (list.empty()) return;
    out << "\nType " << type << " (code " << HexNumber(VEXO_QUERY_STRUCTURE(static_cast<uint32_t>(type)), 2)
        << ", StructureRecord): " << list.size() << (list.size() == 1 ? " record\n" : " records\n");
    for (const StructureValue &s : list) {
        out << "  Handle " << HexNumber(s.handle, 2) << ", Length " << unsigned{s.length} << '\n'
            << "    Header and Data:\n";
        if (!s.formatted_readable) out << "        (cannot be read)\n";
        // A structure of 27 bytes gives one row of 16 and one of 11.
        for (size_t at = 0; at < s.formatted.size(); at += 16)
            out << "        " << SpacedHex(s.formatted.data() + at, std::min<size_t>(16, s.formatted.size() - at))
                << '\n';
        if (s.strings.empty()) continue;
        out << "    Strings:\n";
        for (const auto &text : s.strings) out << "        " << StringText(text) << '\n';
    }
}

void WriteLibraryInfo(const Inventory &inv, std::ostream &out) {
    out << "\nLibrary information (code 0x100, LibraryInfoRecord)";
    if (!inv.library_record) {
        out << ": not delivered\n";
        return;
    }
    out << '\n';
    // The layout has no structure type, so WriteRecord shows it without a handle line.
    WriteRecord(*inv.library_record, out);
}

// Whether a type is shown through its typed records: those of codes 2 to
// 17, and those of later codes that the tool has dmidecode's lines for;
// else its StructureRecords.
bool Typed(int type) {
    if (type < static_cast<int>(quorvix::kTypeRecordCount)) return true;
    for (const RecordSpec &detail : quorvix::kDetailRecords)
        if (detail.type == type && HasDmidecodeLines(detail.code)) return true;
    return false;
}

// The records the report shows: of the types shown, the typed records or
// else the StructureRecords.
size_t ShownRecords(const Inventory &inv) {
    size_t n = 0;
    for (size_t type = 0; type < inv.structures.size(); ++type) {
        if (!inv.shown.test(type)) continue;
        if (!Typed(static_cast<int>(type))) {
            n += inv.structures[type].size();
            continue;
        }
        if (type < inv.by_type.size()) n += inv.by_type[type].size();
        for (const auto &[code, list] : inv.details)
            if (static_cast<size_t>(quorvix::RecordForCode(code)->type) == type && HasDmidecodeLines(code))
                n += list.size();
    }
    return n;
}

}  // namespace

void WriteTextReport(const Inventory &inv, std::ostream &out) {
    if (!inv.selected) {
        WriteSummary(MakeSummary(inv), out);
        out << '\n';
    }
    const size_t shown = ShownRecords(inv);
    out << "SMBIOS inventory delivered by QUORVIX.dll: " << shown << (shown == 1 ? " record" : " records") << '\n';

    for (const std::string &w : inv.warnings) out << "Warning: " << w << '\n';

    const RecordSpec &entry = quorvix::kEntryPointRecord;
    if (!inv.selected) {
        out << "\nDMI entry point (code " << entry.code << ", " << entry.record_name << ")";
        if (inv.entry_point) {
            out << '\n';
            WriteRecord(*inv.entry_point, out);
        } else {
            out << ": not delivered\n";
        }
        WriteLibraryInfo(inv, out);
    }

    for (int type = 0; type < static_cast<int>(quorvix::kStructureTypeCount); ++type) {
        if (!inv.shown.test(static_cast<size_t>(type))) continue;
        if (type < static_cast<int>(quorvix::kTypeRecordCount)) {
            const RecordSpec &layout = quorvix::kTypeRecords[type];
            const auto &list = inv.by_type[static_cast<size_t>(type)];
            if (Heading(layout, "", list.size(), out))
                for (const Record &record : list) {
                    WriteHandle(record, out);
                    WriteRecord(record, out);
                }
            if (type == 4) WriteProcessorCheck(inv.processor_check, out);
        }
        // A typed record beyond code 17 is shown where the tool has its
        // dmidecode lines; without them, the structure's bytes and strings.
        for (const RecordSpec &detail : quorvix::kDetailRecords)
            if (detail.type == type && HasDmidecodeLines(detail.code)) WriteDetails(inv, detail, out);
        if (!Typed(type)) WriteStructures(inv.structures[static_cast<size_t>(type)], type, out);
    }
}

}  // namespace inventory
