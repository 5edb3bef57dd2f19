// Every record the library registers shows in the tool's three views.  A
// full-length structure of each registered type (every entry of
// kTypeRecords and kDetailRecords) and one of a type without a typed record
// are decoded by the library itself; the tool reads them through
// VEXOIoControl as from the DLL.  Then the text report shows each record's
// fields by name and value, dmidecode's lines, or the structure's bytes and
// strings (never a bare handle line); the JSON document holds each field
// with its value and each structure's bytes; the raw view each record's
// bytes.  The tables are walked here, so a record registered later is
// covered without a word in this file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "format.h"
#include "reader.h"
#include "reports.h"
#include "support/decoded.h"
#include "support/table_builder.h"

namespace inventory {
namespace {

using Json = nlohmann::json;
using Bytes = std::vector<uint8_t>;

// The library's blocks, so that the tool's reads stay inside memory the
// library handed out (or the table), as they stay inside readable pages of
// the DLL's process.
struct Block {
    uintptr_t at;
    size_t size;
};
std::vector<Block> g_blocks;

void *Allocate(size_t size) {
    void *p = std::malloc(size ? size : 1);
    if (p) g_blocks.push_back({reinterpret_cast<uintptr_t>(p), size});
    return p;
}
void Release(void *p) {
    g_blocks.erase(std::remove_if(g_blocks.begin(), g_blocks.end(),
                                  [p](const Block &b) { return b.at == reinterpret_cast<uintptr_t>(p); }),
                   g_blocks.end());
    std::free(p);
}
const quorvix::Allocator kTracking = {Allocate, Release};

struct TrackingGuard {
    TrackingGuard() { quorvix::SetAllocator(&kTracking); }
    ~TrackingGuard() { quorvix::SetAllocator(nullptr); }
};

LibraryAccess InProcess(const quorvix::test::Decoded &table) {
    LibraryAccess access;
    access.query = [](uint32_t code, void *out, uint32_t size, uint32_t *count) {
        return VEXOIoControl(code, nullptr, 0, out, size, count);
    };
    access.read = [&table](uint32_t address, void *out, uint32_t size) {
        const uintptr_t first = address, end = first + size;
        const auto inside = [&](uintptr_t at, size_t n) { return first >= at && end <= at + n; };
        bool ok = inside(reinterpret_cast<uintptr_t>(table.Table()), table.Size());
        for (const Block &b : g_blocks) ok = ok || inside(b.at, b.size);
        if (ok) std::memcpy(out, reinterpret_cast<const void *>(first), size);
        return ok;
    };
    return access;
}

// The descriptions of type's records.
std::vector<const RecordSpec *> RecordsOf(unsigned type) {
    std::vector<const RecordSpec *> out;
    for (const RecordSpec &r : quorvix::kTypeRecords)
        if (r.type == static_cast<int>(type)) out.push_back(&r);
    for (const RecordSpec &r : quorvix::kDetailRecords)
        if (r.type == static_cast<int>(type)) out.push_back(&r);
    return out;
}

// One structure as made: its formatted area and its strings.
struct Made {
    Bytes formatted;
    std::vector<std::string> strings;
    std::string StringAt(int offset) const {
        const uint8_t n = formatted.at(static_cast<size_t>(offset));
        return n == 0 ? "" : strings.at(n - 1u);
    }
    uint64_t Value(const FieldSpec &f) const {
        uint64_t v = 0;
        for (size_t b = f.width; b-- > 0;) v = v << 8 | formatted.at(static_cast<size_t>(f.structure_offset) + b);
        return v;
    }
};

// A structure of type long enough for every field its records take, each
// byte its own value, each string number naming a string of its own.
Made FullLength(unsigned type) {
    const std::vector<const RecordSpec *> records = RecordsOf(type);
    size_t length = 0x10;
    bool string_array = false;
    for (const RecordSpec *r : records)
        for (const FieldSpec &f : FieldsOf(*r)) {
            string_array = string_array || f.kind == FieldKind::kStringArray;
            if (f.structure_offset < 0) continue;
            const size_t takes = f.kind == FieldKind::kString           ? 1u
                                 : f.kind == FieldKind::kBiosExtension ? 2u   // two extension bytes
                                 : f.kind == FieldKind::kHandleArray   ? 4u   // two handles
                                                                       : f.width;
            length = std::max(length, static_cast<size_t>(f.structure_offset) + takes);
        }
    Made s;
    s.formatted.resize(length);
    for (size_t i = 4; i < length; ++i) s.formatted[i] = static_cast<uint8_t>(0x11 + i);
    s.formatted[0] = static_cast<uint8_t>(type);
    s.formatted[1] = static_cast<uint8_t>(length);
    s.formatted[2] = static_cast<uint8_t>(type);
    s.formatted[3] = 0x10;
    for (const RecordSpec *r : records)
        for (uint8_t i = 0; i < r->field_count; ++i) {
            const FieldSpec &f = r->fields[i];
            if (f.kind != FieldKind::kString || f.structure_offset < 4) continue;
            s.strings.push_back("type " + std::to_string(type) + " " + f.name);
            s.formatted[static_cast<size_t>(f.structure_offset)] = static_cast<uint8_t>(s.strings.size());
        }
    if (string_array) {
        s.strings.insert(s.strings.end(), {"type " + std::to_string(type) + " a", "type " + std::to_string(type) + " b"});
        // The count the array takes is the field before it.
        for (const RecordSpec *r : records)
            for (uint8_t i = 1; i < r->field_count; ++i)
                if (r->fields[i].kind == FieldKind::kStringArray && r->fields[i - 1].structure_offset >= 4)
                    s.formatted[static_cast<size_t>(r->fields[i - 1].structure_offset)] =
                        static_cast<uint8_t>(s.strings.size());
    }
    if (s.strings.empty()) s.strings = {"type " + std::to_string(type) + " only string"};
    return s;
}

// The sections of the text report ("Type ..." up to the next heading) that
// are of type.
std::vector<std::string> TextOfType(const std::string &text, unsigned type) {
    std::vector<std::string> sections;
    const std::string comma = "\nType " + std::to_string(type) + ",", paren = "\nType " + std::to_string(type) + " (";
    for (size_t at = text.find("\nType "); at != std::string::npos;) {
        const size_t next = text.find("\n\n", at + 1);
        const std::string section = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (section.rfind(comma, 0) == 0 || section.rfind(paren, 0) == 0) sections.push_back(section);
        at = text.find("\nType ", at + 1);
    }
    return sections;
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The structure as the text report's hex-and-strings display shows it.
bool ShowsStructure(const std::vector<std::string> &sections, const Made &s) {
    for (const std::string &section : sections) {
        bool all = section.find("    Header and Data:\n") != std::string::npos;
        for (size_t at = 0; at < s.formatted.size(); at += 16)
            all = all && section.find("        " +
                                      SpacedHex(s.formatted.data() + at, std::min<size_t>(16, s.formatted.size() - at)) +
                                      "\n") != std::string::npos;
        for (const std::string &text : s.strings) all = all && section.find(QuotedText(text)) != std::string::npos;
        if (all) return true;
    }
    return false;
}

// The text report shows record: each field by name and value, or (a typed
// record beyond code 17) lines under its handle, or else the structure.
void ExpectText(const std::string &text, const RecordSpec &record, const Made &s) {
    const std::vector<std::string> sections = TextOfType(text, static_cast<unsigned>(record.type));
    const std::string heading = "(code " + CodeText(record.code) + ", " + record.record_name + "): 1 record";
    const auto own = std::find_if(sections.begin(), sections.end(),
                                  [&](const std::string &t) { return t.find(heading) != std::string::npos; });
    if (own == sections.end()) {
        EXPECT_TRUE(ShowsStructure(sections, s)) << "neither the record nor the structure of type " << record.type
                                                 << " in:\n" << text;
        return;
    }
    if (record.code < VEXO_QUERY_LIBRARY_INFO) {
        for (uint8_t i = 3; i < record.field_count; ++i) {
            const FieldSpec &f = record.fields[i];
            std::string line = "    " + std::string(f.name) + ": ";
            if (f.kind == FieldKind::kInteger) line += HexAndDecimal(static_cast<uint32_t>(s.Value(f)), f.width);
            if (f.kind == FieldKind::kString) line += QuotedText(s.StringAt(f.structure_offset));
            EXPECT_NE(own->find(line), std::string::npos) << line << " not in:\n" << *own;
        }
        return;
    }
    // dmidecode's lines: something under the handle line.
    const std::vector<std::string> lines = Lines(*own);
    const auto handle = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string &l) { return l.rfind("  Handle ", 0) == 0; });
    ASSERT_NE(handle, lines.end()) << *own;
    EXPECT_TRUE(handle + 1 != lines.end() && handle[1].rfind("    ", 0) == 0) << "a bare handle line:\n" << *own;
}

// The JSON document holds each of record's fields with its value.
void ExpectJson(const Json &doc, const RecordSpec &record, const Made &s) {
    const Json *records = nullptr;
    for (const char *list : {"types", "details"})
        for (const Json &code : doc[list])
            if (code["query_code"] == record.code) records = &code["records"];
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(records->size(), 1u);
    const Json &fields = (*records)[0]["fields"];
    ASSERT_EQ(fields.size(), record.field_count);
    for (uint8_t i = 0; i < record.field_count; ++i) {
        const FieldSpec &f = record.fields[i];
        const Json &got = fields[i];
        SCOPED_TRACE(f.name);
        EXPECT_EQ(got["name"], f.name);
        if (f.structure_offset < 0) {
            EXPECT_FALSE(got["value"].is_null());
        } else if (f.kind == FieldKind::kInteger) {
            EXPECT_EQ(got["value"], s.Value(f));
        } else if (f.kind == FieldKind::kString) {
            EXPECT_EQ(got["value"]["latin1"], s.StringAt(f.structure_offset));
        } else if (f.kind == FieldKind::kBytes || f.kind == FieldKind::kQword) {
            EXPECT_EQ(got["value"], CompactHex(s.formatted.data() + f.structure_offset, f.width));
        } else {
            EXPECT_FALSE(got["value"].is_null());
        }
    }
}

void ExpectStructureJson(const Json &doc, unsigned type, const Made &s) {
    const Json *records = nullptr;
    for (const Json &t : doc["structures"])
        if (t["type"] == type) records = &t["records"];
    ASSERT_NE(records, nullptr) << type;
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ((*records)[0]["formatted"]["hex"], CompactHex(s.formatted.data(), s.formatted.size()));
    std::vector<std::string> strings;
    for (const Json &text : (*records)[0]["strings"]["strings"]) strings.push_back(text["latin1"]);
    EXPECT_EQ(strings, s.strings);
}

// The raw view holds the record's bytes as VEXOIoControl delivers them.
void ExpectRaw(const std::string &raw, uint32_t code, const char *record_name, uint32_t size) {
    Bytes delivered(size, 0);
    uint32_t count = 0;
    ASSERT_EQ(VEXOIoControl(code, nullptr, 0, delivered.data(), size, &count), 1) << code;
    const std::string heading =
        "code " + CodeText(code) + " " + record_name + " #1, " + std::to_string(size) + " bytes, as VEXOIoControl delivered it\n";
    std::string bytes;
    for (size_t at = 0; at < size; at += 16)
        bytes += "    " + SpacedHex(delivered.data() + at, std::min<size_t>(16, size - at)) + "\n";
    EXPECT_NE(raw.find(heading + bytes), std::string::npos) << heading << bytes;
}

TEST(RegisteredRecords, EveryOneShowsInTheTextJsonAndRawViews) {
    std::set<unsigned> types;
    for (const RecordSpec &r : quorvix::kTypeRecords) types.insert(static_cast<unsigned>(r.type));
    for (const RecordSpec &r : quorvix::kDetailRecords) types.insert(static_cast<unsigned>(r.type));
    // And a type of no typed record: its StructureRecord alone.
    unsigned untyped = 0;
    while (types.count(untyped) || untyped == 127) ++untyped;
    types.insert(untyped);

    std::map<unsigned, Made> made;
    quorvix::test::TableBuilder table;
    for (unsigned type : types) {
        made[type] = FullLength(type);
        const Made &s = made[type];
        table.AddWithLength(static_cast<uint8_t>(type), s.formatted[1], static_cast<uint16_t>(0x1000 + type),
                            Bytes(s.formatted.begin() + 4, s.formatted.end()), s.strings);
    }
    TrackingGuard tracking;
    const quorvix::test::Decoded decoded(table.Bytes());
    const Inventory inv = ReadInventory(InProcess(decoded));
    EXPECT_EQ(inv.warnings, std::vector<std::string>{});

    std::ostringstream text, json, raw;
    WriteTextReport(inv, text);
    WriteJsonReport(inv, json);
    WriteRawReport(inv, raw);
    const Json doc = Json::parse(json.str());

    const auto each = [&](const RecordSpec &record) {
        SCOPED_TRACE(testing::Message() << record.record_name << " (code " << CodeText(record.code) << ")");
        const Made &s = made.at(static_cast<unsigned>(record.type));
        ExpectText(text.str(), record, s);
        ExpectJson(doc, record, s);
        ExpectRaw(raw.str(), record.code, record.record_name, record.size);
    };
    for (const RecordSpec &record : quorvix::kTypeRecords) each(record);
    for (const RecordSpec &record : quorvix::kDetailRecords) each(record);
    for (unsigned type : types) {
        SCOPED_TRACE(testing::Message() << "StructureRecord of type " << type);
        ExpectStructureJson(doc, type, made[type]);
        ExpectRaw(raw.str(), VEXO_QUERY_STRUCTURE(type), "StructureRecord", sizeof(StructureRecord));
    }
    EXPECT_TRUE(ShowsStructure(TextOfType(text.str(), untyped), made[untyped])) << text.str();
}

}  // namespace
}  // namespace inventory
