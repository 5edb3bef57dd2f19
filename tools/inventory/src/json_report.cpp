/*
 * Turns an Inventory into one JSON document for other programs. WriteJsonReport asks Document for
 * the whole value and then prints it; Document gathers the summary, the typed and detail records,
 * the StructureRecords, the table's walk and the warnings from functions that return Json values.
 * A typed record goes through RecordJson, which follows its description and pairs each field with
 * the Referent of the same index. Json is the ordered kind, so keys come out in the order the code
 * adds them. Null marks what is absent or could not be read, as against an empty list.
 */
#include <nlohmann/json.hpp>

#include "dmi_text.h"
#include "format.h"
#include "names.h"
#include "reports.h"
#include "summary.h"

namespace inventory {
namespace {

using Json = nlohmann::ordered_json;

const char kFormat[] = "quorvix-inventory 2";

// The document's word for how a field of each kind is shown.
const char *KindName(FieldKind kind) {
    // The word tells a reader which shape FieldValue gives the value, so the two switches have to
    // change together. A quadword counts as bytes because Integer reads at most 4 bytes, so its
    // value is written as hex.
    switch (kind) {
    case FieldKind::kInteger:
    case FieldKind::kStringCount:
    case FieldKind::kLibrary: return "integer";
    case FieldKind::kBytes:
    case FieldKind::kQword: return "bytes";
    case FieldKind::kChars: return "chars";
    case FieldKind::kString: return "string";
    case FieldKind::kTableAddress:
    case FieldKind::kFormatted: return "address";
    case FieldKind::kBiosExtension: return "extension";
    case FieldKind::kHandleArray: return "handles";
    case FieldKind::kStringArray: return "strings";
    }
    return "integer";
}

const char *SourceName(Source source) {
    switch (source) {
    case Source::kQuery: return "query";
    case Source::kSecondBuffer: return "second buffer";
    case Source::kLink: return "link";
    }
    return "query";
}

Json Address(uint32_t address) { return address ? Json(HexNumber(address, 4)) : Json(nullptr); }

Json Bytes(const std::string &bytes) {
    // The hex keeps the exact bytes beside the readable text. nlohmann makes a braced list an
    // object only when every element is a pair that starts with a string; otherwise it becomes an
    // array.
    return Json{{"latin1", Latin1ToUtf8(bytes)},
                {"hex", CompactHex(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size())}};
}

Json StringJson(const std::optional<StringValue> &s) {
    // nullopt is a reference of 0. A string that could not be read in full is still written, with
    // complete set to false.
    if (!s) return nullptr;
    Json j{{"address", HexNumber(s->address, 4)}};
    j.update(Bytes(s->bytes));
    j["complete"] = s->complete;
    return j;
}

Json FieldValue(const Record &record, const FieldSpec &field, const Referent &ref) {
    const uint32_t value = record.Integer(field);
    // raw has to hold record_offset + width bytes: the byte and character kinds read straight from
    // this pointer with no length check.
    const uint8_t *at = record.raw.data() + field.record_offset;
    switch (field.kind) {
    case FieldKind::kInteger:
    case FieldKind::kStringCount:
    case FieldKind::kLibrary: return value;
    case FieldKind::kBytes:
    case FieldKind::kQword: return CompactHex(at, field.width);
    case FieldKind::kChars: return Bytes(std::string(at, at + field.width));
    case FieldKind::kString: return StringJson(ref.string);
    case FieldKind::kTableAddress:
    case FieldKind::kFormatted: return HexNumber(value, 4);
    case FieldKind::kBiosExtension:
        // An extension with no address is null as a whole; one whose bytes could not be read keeps
        // its address and has null for hex.
        if (value == 0) return nullptr;
        return Json{{"address", HexNumber(value, 4)},
                    {"hex", ref.readable ? Json(CompactHex(ref.extension.data(), ref.extension.size()))
                                         : Json(nullptr)}};
    case FieldKind::kHandleArray:
        return Json{{"address", Address(value)},
                    {"handles", ref.readable ? Json(ref.handles) : Json(nullptr)}};
    case FieldKind::kStringArray: {
        // Json::array() makes an empty list print as []; a default Json would print as null.
        Json list = Json::array();
        for (const auto &s : ref.strings) list.push_back(StringJson(s));
        return Json{{"address", Address(value)}, {"strings", ref.readable ? list : Json(nullptr)}};
    }
    }
    return nullptr;
}

Json FieldJson(const Record &record, const FieldSpec &field, const Referent &ref) {
    Json j{{"name", field.name},
           {"kind", KindName(field.kind)},
           {"record_offset", field.record_offset},
           {"size", field.width},
           {"structure_offset",
            field.structure_offset < 0 ? Json(nullptr) : Json(field.structure_offset)},
           {"value", FieldValue(record, field, ref)}};
    if (field.names != Naming::kNone) {
        Json names = Json::array();
        for (const NamePart &p : NameValue(field.names, record.Integer(field)))
            names.push_back({{"part", p.label},
                             {"value", p.value},
                             {"name", p.name ? Json(p.name) : Json(nullptr)}});
        j["names"] = names;
    }
    return j;
}

Json RecordJson(const Record &record) {
    const RecordSpec &layout = *record.layout;
    Json j{{"source", SourceName(record.source)}, {"address", Address(record.address)}};
    // Only a layout with a type of 0 or more is read as having the structure header: type in byte
    // 0, length in byte 1, handle in bytes 2 and 3. The handle is little-endian, so the bytes 2A
    // 00 give 42.
    if (layout.type >= 0) {
        j["type"] = record.raw[0];
        j["length"] = record.Length();
        j["handle"] = ReadLE(record.raw, 2, 2);
    }
    j["raw"] = CompactHex(record.raw.data(), record.raw.size());
    if (layout.link_offset >= 0) j["link"] = Address(record.Link());
    Json fields = Json::array();
    // referents runs parallel to the layout's fields, so it must hold field_count entries, even
    // for fields that refer to nothing.
    for (size_t i = 0; i < layout.field_count; ++i) fields.push_back(FieldJson(record, layout.fields[i], record.referents[i]));
    j["fields"] = fields;
    return j;
}

Json Text(const std::optional<std::string> &text) { return text ? Json(Latin1ToUtf8(*text)) : Json(nullptr); }

Json SummaryJson(const Summary &s) {
    Json j;
    j["system"] = s.system ? Json{{"manufacturer", Text(s.system->manufacturer)},
                                  {"product", Text(s.system->product)},
                                  {"serial_number", Text(s.system->serial_number)},
                                  {"uuid", Text(s.system->uuid)}}
                           : Json(nullptr);
    j["firmware"] = s.firmware ? Json{{"vendor", Text(s.firmware->vendor)},
                                      {"version", Text(s.firmware->version)},
                                      {"date", Text(s.firmware->date)}}
                               : Json(nullptr);
    Json cpus = Json::array();
    for (const Summary::Processor &p : s.processors)
        cpus.push_back({{"socket", Text(p.socket)},
                        {"version", Text(p.version)},
                        {"cores", p.cores ? Json(*p.cores) : Json(nullptr)},
                        {"threads", p.threads ? Json(*p.threads) : Json(nullptr)},
                        {"enabled", p.enabled}});
    j["processors"] = cpus;
    Json devices = Json::array();
    // size_mb rounds down and is 0 for an unknown size, so size_kb is the one to rely on: a 512 KB
    // device gives 0 and 512, an unknown size gives 0 and null.
    for (const Summary::Device &d : s.devices)
        devices.push_back({{"locator", Text(d.locator)},
                           {"bank_locator", Text(d.bank_locator)},
                           {"size", d.size},
                           {"size_mb", d.kilobytes.value_or(0) >> 10},
                           {"size_kb", d.kilobytes ? Json(*d.kilobytes) : Json(nullptr)},
                           {"installed", d.Installed()},
                           {"use", d.use ? Json(*d.use) : Json(nullptr)},
                           {"system_memory", d.system_memory},
                           {"type", d.type},
                           {"speed", d.speed}});
    j["memory"] = {{"total", s.TotalText()},
                   {"total_mb", s.total_kilobytes >> 10},
                   {"total_kb", s.total_kilobytes},
                   {"slots", s.Slots()},
                   {"populated", s.populated},
                   {"unknown_size", s.unknown_size},
                   {"devices", devices}};
    return j;
}

Json DmidecodeJson(const std::vector<DmiLine> &lines) {
    Json out = Json::array();
    for (const DmiLine &line : lines) {
        Json j{{"label", line.label}};
        if (line.list)
            j["items"] = line.items;
        else
            j["value"] = Latin1ToUtf8(line.value);
        out.push_back(j);
    }
    return out;
}

// One query code's records, under what describes them.
Json CodeJson(const RecordSpec &layout, Json records) {
    return {{"type", layout.type},
            {"structure", layout.structure_name},
            {"record", layout.record_name},
            {"query_code", layout.code},
            {"record_size", layout.size},
            {"records", std::move(records)}};
}

Json DetailsJson(const Inventory &inv) {
    Json details = Json::array();
    for (const RecordSpec &layout : quorvix::kDetailRecords) {
        // test throws for an index above 255. A negative layout type would become a huge size_t
        // here and turn the whole report into the error document.
        if (!inv.shown.test(static_cast<size_t>(layout.type))) continue;
        Json records = Json::array();
        const auto it = inv.details.find(layout.code);
        if (it != inv.details.end())
            for (const Record &r : it->second) {
                Json j = RecordJson(r);
                j["dmidecode"] = DmidecodeJson(DmidecodeLines(r, StructureOf(inv, r), DmidecodeVersion(inv)));
                records.push_back(j);
            }
        details.push_back(CodeJson(layout, records));
    }
    return details;
}

Json StructureJson(const StructureValue &s) {
    // The list is built even when the strings could not be read, and null is then written in its
    // place. A null inside the list is a reference of 0.
    Json strings = Json::array();
    for (const auto &text : s.strings) strings.push_back(StringJson(text));
    return {{"source", SourceName(s.source)},
            {"address", Address(s.address)},
            {"type", s.type},
            {"length", s.length},
            {"handle", s.handle},
            {"raw", CompactHex(s.raw.data(), s.raw.size())},
            {"link", Address(s.Link())},
            {"formatted", {{"address", Address(s.formatted_address)},
                           {"hex", s.formatted_readable ? Json(CompactHex(s.formatted.data(), s.formatted.size()))
                                                        : Json(nullptr)}}},
            {"strings", {{"address", Address(s.strings_address)},
                         {"strings", s.strings_readable ? strings : Json(nullptr)}}}};
}

Json StructuresJson(const Inventory &inv) {
    Json types = Json::array();
    for (uint32_t t = 0; t < inv.structures.size(); ++t) {
        // Types without records are left out, unlike in types and details. Nothing here tests
        // inv.shown, so -t relies on SelectTypes having removed the other records.
        if (inv.structures[t].empty()) continue;
        Json records = Json::array();
        for (const StructureValue &s : inv.structures[t]) records.push_back(StructureJson(s));
        // JSON has no hex numbers, so the code appears in decimal: type 17 has 0x200 + 17, written
        // as 529.
        types.push_back({{"type", t}, {"query_code", VEXO_QUERY_STRUCTURE(t)}, {"records", records}});
    }
    return types;
}

// The table's walk: its whole structures, and where and why it stops early.
Json TableJson(const TableWalk &walk) {
    Json stop = nullptr;
    if (walk.stop)
        stop = {{"offset", walk.stop->offset},
                {"type", walk.stop->type},
                {"handle", walk.stop->handle},
                {"length", walk.stop->length},
                {"reason", walk.stop->short_length ? "length below 4" : "past the end"}};
    return {{"length", walk.length},
            {"structures", walk.structures},
            {"occupied", walk.occupied},
            {"announced_structures", walk.announced ? Json(walk.announced) : Json(nullptr)},
            {"stop", stop}};
}

Json Document(const Inventory &inv) {
    Json doc{{"format", kFormat}};
    // With -t the records of other types are gone, and a summary of the rest could show memory or
    // processors as missing, so the key is left out altogether.
    if (!inv.selected) doc["summary"] = SummaryJson(MakeSummary(inv));
    doc["record_count"] = inv.RecordCount();
    doc["entry_point"] = inv.entry_point ? RecordJson(*inv.entry_point) : Json(nullptr);
    doc["library"] = inv.library_record && !inv.selected ? RecordJson(*inv.library_record) : Json(nullptr);
    Json types = Json::array();
    for (const RecordSpec &layout : quorvix::kTypeRecords) {
        if (!inv.shown.test(static_cast<size_t>(layout.type))) continue;
        Json records = Json::array();
        // by_type is indexed by structure type, not by query code, so each layout in kTypeRecords
        // needs a type within the array.
        for (const Record &r : inv.by_type[static_cast<size_t>(layout.type)]) records.push_back(RecordJson(r));
        types.push_back(CodeJson(layout, records));
    }
    doc["types"] = types;
    doc["details"] = DetailsJson(inv);
    doc["structures"] = StructuresJson(inv);
    Json selected = Json::array();
    for (size_t t = 0; t < inv.shown.size(); ++t)
        if (inv.shown.test(t)) selected.push_back(t);
    // shown starts with all 256 bits set, so null is what tells a run without -t from one that
    // chose every type.
    doc["selected_types"] = inv.selected ? selected : Json(nullptr);
    const ProcessorCheck &check = inv.processor_check;
    // agree says only that problems is empty, so it can be true for a check that was not
    // performed; checked has to be read first.
    doc["processor_query"] = {{"checked", check.performed},
                              {"second_buffer_filled", check.second_buffer_filled},
                              {"agree", check.problems.empty()},
                              {"problems", check.problems}};
    doc["table"] = inv.table ? TableJson(*inv.table) : Json(nullptr);
    doc["warnings"] = inv.warnings;
    return doc;
}

}  // namespace

void WriteJsonReport(const Inventory &inv, std::ostream &out) {
    // The document is built whole in a string before out is touched, so a failure midway leaves no
    // half-written JSON there.
    std::string text;
    try {
        // Indents by 2 and writes non-ASCII characters as UTF-8, not as escapes. With replace,
        // bytes that are not valid UTF-8 become U+FFFD; the default handler would throw and lose
        // the whole document.
        text = Document(inv).dump(2, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception &e) {
        // Only allocation can fail here; say so in a document that still parses.
        text = std::string("{\"format\": \"") + kFormat + "\", \"error\": \"" +
               (std::string(e.what()).find('"') == std::string::npos ? e.what() : "encoder") + "\"}";
    }
    out << text << '\n';
}

}  // namespace inventory
