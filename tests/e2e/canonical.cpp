#include "canonical.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "decode/record_fields.h"
#include "quorvix.h"

namespace quorvix::e2e {
namespace {

enum class Ptr { kString, kLink, kHandles, kStrings, kExtension, kFormatted };
struct PtrField {
    uint32_t offset;
    Ptr kind;
};
struct Shape {
    uint32_t size;
    std::vector<PtrField> ptrs;
};

// The record's size and the offsets of its addresses, from its field list.
Shape ShapeOf(const RecordSpec &record) {
    Shape shape{record.size, {}};
    for (uint8_t i = 0; i < record.field_count; ++i) {
        const FieldSpec &f = record.fields[i];
        switch (f.kind) {
            case FieldKind::kString: shape.ptrs.push_back({f.record_offset, Ptr::kString}); break;
            case FieldKind::kHandleArray: shape.ptrs.push_back({f.record_offset, Ptr::kHandles}); break;
            case FieldKind::kStringArray: shape.ptrs.push_back({f.record_offset, Ptr::kStrings}); break;
            case FieldKind::kBiosExtension: shape.ptrs.push_back({f.record_offset, Ptr::kExtension}); break;
            case FieldKind::kFormatted: shape.ptrs.push_back({f.record_offset, Ptr::kFormatted}); break;
            case FieldKind::kInteger:
            case FieldKind::kBytes:
            case FieldKind::kQword:
            case FieldKind::kChars:
            case FieldKind::kTableAddress:
            case FieldKind::kStringCount:
            case FieldKind::kLibrary: break;
        }
    }
    if (record.link_offset >= 0) shape.ptrs.push_back({static_cast<uint32_t>(record.link_offset), Ptr::kLink});
    return shape;
}

const Shape &TypeShape(unsigned type) {
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> out;
        for (const RecordSpec &record : kTypeRecords) out.push_back(ShapeOf(record));
        return out;
    }();
    return shapes.at(type);
}

// The detail records in kDetailRecords' order, then the StructureRecord.
const Shape &CodeListShape(unsigned i) {
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> out;
        for (const RecordSpec &record : kDetailRecords) out.push_back(ShapeOf(record));
        out.push_back(ShapeOf(kStructureRecord));
        return out;
    }();
    return shapes.at(std::min<unsigned>(i, kDetailRecordCount));
}

// An address field: kAddressSize bytes (decode/bytes.h).
uintptr_t Get(const uint8_t *p) { return GetAddress(p); }

template <typename T>
const T *Pointer(uintptr_t address) {
    return PointerFrom<const T>(address);
}

// An address field's place in the hex of a record.
const std::string kHidden(2 * kAddressSize, '-');

// A 64-bit process's records hold addresses above 4 GiB only (the x64 test
// programs take their heap from there): one below, where a truncated
// address would land, is named in the text.
std::string Low(uintptr_t address) {
    if (kAddressSize == 8 && address != 0 && (address >> 16 >> 16) == 0) return "LOW-ADDRESS";
    return "";
}

std::string Quoted(uintptr_t address) {
    if (!address) return "null";
    std::string out = Low(address) + "\"";
    for (const char *s = Pointer<char>(address); *s; ++s) {
        const auto c = static_cast<unsigned char>(*s);
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            out += "\\x" + Hex(&c, 1);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

uint32_t RecordBytes(unsigned type) { return TypeShape(type).size; }
uint32_t LinkAt(unsigned type) { return TypeShape(type).size - kAddressSize; }

std::string Hex(const uint8_t *p, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

void PutLink(uint8_t *rec, unsigned type, const void *p) { PutAddress(rec, LinkAt(type), AddressOf(p)); }

List FollowLinks(unsigned type, const uint8_t *first) {
    List out;
    for (const uint8_t *r = first; r && out.size() < 100000; r = Pointer<uint8_t>(Get(r + LinkAt(type))))
        out.push_back(r);
    return out;
}

namespace {

std::string Describe(const Shape &shape, const std::string &name, const List &records) {
    std::string text;
    for (size_t i = 0; i < records.size(); ++i) {
        const uint8_t *r = records[i];
        std::string bytes = Hex(r, shape.size);
        std::string fields;
        for (const PtrField &f : shape.ptrs) {
            bytes.replace(f.offset * 2, kHidden.size(), kHidden);
            const uintptr_t v = Get(r + f.offset);
            fields += " @" + std::to_string(f.offset) + "=" + (f.kind == Ptr::kString ? "" : Low(v));
            switch (f.kind) {
                case Ptr::kString:
                    fields += Quoted(v);
                    break;
                case Ptr::kLink: {
                    const uintptr_t next = i + 1 < records.size() ? AddressOf(records[i + 1]) : 0;
                    fields += v == next ? (next ? "next" : "end") : "WRONG-LINK";
                    break;
                }
                case Ptr::kHandles: {
                    const uint32_t n = r[1] < 15 ? 0 : (r[1] - 15u) / 2u;
                    fields += v ? "[" + Hex(Pointer<uint8_t>(v), n * 2u) + "]" : "null";
                    break;
                }
                case Ptr::kStrings: {
                    if (!v) {
                        fields += "null";
                        break;
                    }
                    // The count is the record byte before the array.
                    fields += "[";
                    for (uint32_t k = 0; k < r[f.offset - 1]; ++k)
                        fields += (k ? "," : "") + Quoted(Get(Pointer<uint8_t>(v) + kAddressSize * k));
                    fields += "]";
                    break;
                }
                case Ptr::kExtension:
                    if (!v) {
                        fields += "null";
                    } else {
                        fields += r[1] > 18 ? "[" + Hex(Pointer<uint8_t>(v), r[1] - 18u) + "]" : "UNEXPECTED";
                    }
                    break;
                case Ptr::kFormatted:
                    fields += v ? "[" + Hex(Pointer<uint8_t>(v), r[1]) + "]" : "null";
                    break;
            }
        }
        text += name + " #" + std::to_string(i) + " " + bytes + fields + "\n";
    }
    return text;
}

}  // namespace

std::string DescribeList(unsigned type, const List &records) {
    return Describe(TypeShape(type), "type " + std::to_string(type), records);
}

uint32_t ListCode(unsigned i) {
    return i < kDetailRecordCount ? kDetailRecords[i].code : VEXO_QUERY_STRUCTURE(i - kDetailRecordCount);
}
uint32_t ListRecordBytes(unsigned i) { return CodeListShape(i).size; }

List FollowListLinks(unsigned i, const uint8_t *first) {
    List out;
    const uint32_t link = CodeListShape(i).size - kAddressSize;
    for (const uint8_t *r = first; r && out.size() < 100000; r = Pointer<uint8_t>(Get(r + link))) out.push_back(r);
    return out;
}

std::string DescribeCodeList(unsigned i, const List &records) {
    return Describe(CodeListShape(i), "code " + std::to_string(ListCode(i)), records);
}

std::string DescribeLibraryInfo(const uint8_t *record) {
    std::string s = Hex(record, sizeof(LibraryInfoRecord));
    s.replace(offsetof(LibraryInfoRecord, TableAddress) * 2, kHidden.size(), kHidden);
    return s + Low(GetAddress(record + offsetof(LibraryInfoRecord, TableAddress)));
}

std::string DescribeEntryPoint(const uint8_t *record) {
    std::string s = Hex(record, 15);
    // The table address is bytes 8 to 11 of the record, hence digits 16 to 23.
    s.replace(16, 8, "--------");
    return s;
}

std::vector<uint8_t> EntryPointBytes(const EntryPointRecord &record) {
    namespace ep = entry_point;
    std::vector<uint8_t> raw(ep::kLength, 0);
    std::memcpy(&raw[ep::kAnchor], record.Anchor, ep::kAnchorLength);
    raw[ep::kChecksum] = record.Checksum;
    std::memcpy(&raw[ep::kTableLength], &record.StructureTableLength, 2);
    std::memcpy(&raw[ep::kStructureCount], &record.NumberOfStructures, 2);
    raw[ep::kBcdRevision] = record.BcdRevision;
    return raw;
}

EntryPointRecord EntryPointRecordOf(const std::vector<uint8_t> &raw, const uint8_t *table) {
    namespace ep = entry_point;
    EntryPointRecord record;
    std::memcpy(record.Anchor, &raw.at(ep::kAnchor), ep::kAnchorLength);
    record.Checksum = raw.at(ep::kChecksum);
    std::memcpy(&record.StructureTableLength, &raw.at(ep::kTableLength), 2);
    record.StructureTableAddress = table;
    std::memcpy(&record.NumberOfStructures, &raw.at(ep::kStructureCount), 2);
    record.BcdRevision = raw.at(ep::kBcdRevision);
    return record;
}

std::string DescribeEntryPointRecord(const EntryPointRecord &record) {
    return DescribeEntryPoint(EntryPointBytes(record).data()) + Low(AddressOf(record.StructureTableAddress));
}

std::vector<uint8_t> WithAddressesOf(unsigned type, const uint8_t *ours, const uint8_t *theirs) {
    const Shape &shape = TypeShape(type);
    std::vector<uint8_t> out(ours, ours + shape.size);
    for (const PtrField &f : shape.ptrs) {
        // Strings and the characteristics extension point into the table; the
        // rest into the heap of whoever made the record.
        if (f.kind == Ptr::kLink || f.kind == Ptr::kHandles || f.kind == Ptr::kStrings)
            std::memcpy(&out[f.offset], theirs + f.offset, kAddressSize);
    }
    return out;
}

// ---- field by field ------------------------------------------------------

namespace {

std::string FieldText(const FieldSpec &f, const uint8_t *r, uint32_t table_length) {
    const uint8_t *at = r + f.record_offset;
    if (!IsAddressKind(f.kind)) return Hex(at, f.width);
    const uintptr_t v = Get(at);
    if (!v) return "null";
    const auto *p = Pointer<uint8_t>(v);
    switch (f.kind) {
        case FieldKind::kString: return Quoted(v);
        case FieldKind::kTableAddress: return Low(v) + "[" + Hex(p, table_length) + "]";
        case FieldKind::kBiosExtension: return Low(v) + (r[1] > 18 ? "[" + Hex(p, r[1] - 18u) + "]" : "UNEXPECTED");
        case FieldKind::kHandleArray: return Low(v) + "[" + Hex(p, r[1] < 15 ? 0 : (r[1] - 15u) / 2u * 2u) + "]";
        case FieldKind::kFormatted: return Low(v) + "[" + Hex(p, r[1]) + "]";
        case FieldKind::kStringArray: {
            // The count is the record byte before the array.
            std::string out = Low(v) + "[";
            for (uint32_t k = 0; k < r[f.record_offset - 1]; ++k)
                out += (k ? "," : "") + Quoted(Get(p + kAddressSize * k));
            return out + "]";
        }
        default: return "UNEXPECTED-KIND";
    }
}

std::string RecordText(const RecordSpec &record, const uint8_t *r, const uint8_t *next, uint32_t table_length = 0) {
    std::string text;
    for (uint8_t i = 0; i < record.field_count; ++i) {
        const FieldSpec &f = record.fields[i];
        text += std::string(i ? " " : "") + f.name + "=" + FieldText(f, r, table_length);
    }
    if (record.link_offset >= 0) {
        const uintptr_t link = Get(r + static_cast<uint32_t>(record.link_offset));
        text += std::string(" Link=") + Low(link) + (link == AddressOf(next) ? (next ? "next" : "end") : "WRONG-LINK");
    }
    return text;
}

// The records of the code's list: its head as the query copies it, then
// the library's own records through the links.
std::string ListText(QueryFn query, const RecordSpec &record, uint32_t code) {
    std::vector<uint8_t> head(record.size, 0), second(record.size, 0);
    const auto link = static_cast<uint32_t>(record.link_offset);
    // Code 6 copies the second processor into the buffer the caller's link
    // names, whose own link leads on into the library.
    const bool processors = code == VEXO_QUERY_PROCESSOR;
    if (processors) PutAddress(head.data(), link, AddressOf(second.data()));
    uint32_t got = 0;
    if (!query(code, nullptr, 0, head.data(), record.size, &got)) return "";
    if (processors && second[0] != 4) PutAddress(head.data(), link, 0);
    List records;
    for (const uint8_t *r = head.data(); r && records.size() < 100000; r = Pointer<uint8_t>(Get(r + link)))
        records.push_back(r);
    std::string text;
    for (size_t i = 0; i < records.size(); ++i)
        text += "code " + std::to_string(code) + " #" + std::to_string(i) + " " +
                RecordText(record, records[i], i + 1 < records.size() ? records[i + 1] : nullptr) + "\n";
    return text;
}

}  // namespace

std::string DescribeAnswersByField(QueryFn query) {
    std::string text;
    uint32_t got = 0;
    EntryPointRecord ep;
    if (query(VEXO_QUERY_ENTRY_POINT, nullptr, 0, &ep, sizeof ep, &got))
        text += "code 1 " + RecordText(kEntryPointRecord, reinterpret_cast<const uint8_t *>(&ep), nullptr,
                                       ep.StructureTableLength) + "\n";
    LibraryInfoRecord info;
    if (query(VEXO_QUERY_LIBRARY_INFO, nullptr, 0, &info, sizeof info, &got))
        text += "code 256 " + RecordText(kLibraryInfoRecord, reinterpret_cast<const uint8_t *>(&info), nullptr,
                                         info.TableLength) + "\n";
    for (const RecordSpec &record : kTypeRecords) text += ListText(query, record, record.code);
    for (const RecordSpec &record : kDetailRecords) text += ListText(query, record, record.code);
    for (uint32_t type = 0; type < kStructureTypeCount; ++type)
        text += ListText(query, kStructureRecord, VEXO_QUERY_STRUCTURE(type));
    return text;
}

}  // namespace quorvix::e2e
