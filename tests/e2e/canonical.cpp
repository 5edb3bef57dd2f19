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

uint32_t Get32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint32_t Address(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

template <typename T>
const T *Pointer(uint32_t address) {
    return reinterpret_cast<const T *>(static_cast<uintptr_t>(address));
}

std::string Quoted(uint32_t address) {
    if (!address) return "null";
    std::string out = "\"";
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
uint32_t LinkAt(unsigned type) { return TypeShape(type).size - 4; }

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

List FollowLinks(unsigned type, const uint8_t *first) {
    List out;
    for (const uint8_t *r = first; r && out.size() < 100000; r = Pointer<uint8_t>(Get32(r + LinkAt(type))))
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
            bytes.replace(f.offset * 2, 8, "--------");
            const uint32_t v = Get32(r + f.offset);
            fields += " @" + std::to_string(f.offset) + "=";
            switch (f.kind) {
                case Ptr::kString:
                    fields += Quoted(v);
                    break;
                case Ptr::kLink: {
                    const uint32_t next = i + 1 < records.size() ? Address(records[i + 1]) : 0;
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
                        fields += (k ? "," : "") + Quoted(Get32(Pointer<uint8_t>(v) + 4 * k));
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
    const uint32_t link = CodeListShape(i).size - 4;
    for (const uint8_t *r = first; r && out.size() < 100000; r = Pointer<uint8_t>(Get32(r + link))) out.push_back(r);
    return out;
}

std::string DescribeCodeList(unsigned i, const List &records) {
    return Describe(CodeListShape(i), "code " + std::to_string(ListCode(i)), records);
}

std::string DescribeLibraryInfo(const uint8_t *record) {
    std::string s = Hex(record, sizeof(LibraryInfoRecord));
    s.replace(offsetof(LibraryInfoRecord, TableAddress) * 2, 8, "--------");
    return s;
}

std::string DescribeEntryPoint(const uint8_t *record) {
    std::string s = Hex(record, 15);
    s.replace(16, 8, "--------");
    return s;
}

std::vector<uint8_t> WithAddressesOf(unsigned type, const uint8_t *ours, const uint8_t *theirs) {
    const Shape &shape = TypeShape(type);
    std::vector<uint8_t> out(ours, ours + shape.size);
    for (const PtrField &f : shape.ptrs) {
        // Strings and the characteristics extension point into the table; the
        // rest into the heap of whoever made the record.
        if (f.kind == Ptr::kLink || f.kind == Ptr::kHandles || f.kind == Ptr::kStrings)
            std::memcpy(&out[f.offset], theirs + f.offset, 4);
    }
    return out;
}

}  // namespace quorvix::e2e
