/*
 * Renders records by table: a shape gives a record's size and the offsets of its 32-bit address
 * fields, and Describe dashes those fields out of the hex dump, then appends what each one points
 * to. A list is first gathered by FollowLinks or FollowNewLinks, then passed with the same index
 * to DescribeList or DescribeNewList. Addresses are followed directly, so the records and all they
 * refer to must be readable in this process while the text is made.
 */
#include "canonical.h"

#include <cstddef>
#include <cstring>

#include "quorvix.h"

namespace quorvix::e2e {
namespace {

// Selects how Describe follows an address: kString is a NUL-terminated string, kStrings an array
// of 4-byte string addresses, kHandles an array of 2-byte handles, and kExtension and kFormatted
// are byte runs whose length comes from record byte 1.
enum class Ptr { kString, kLink, kHandles, kStrings, kExtension, kFormatted };
struct PtrField {
    uint32_t offset;
    Ptr kind;
};
// An address field left out of ptrs would be printed as raw bytes and make equal records differ
// between processes. Link has to be the last four bytes of the record, because the list walkers
// look for it at size - 4.
struct Shape {
    uint32_t size;
    std::vector<PtrField> ptrs;
};

#define S(R, f) PtrField{offsetof(R, f), Ptr::kString}
#define L(R) PtrField{offsetof(R, Link), Ptr::kLink}

// The position is the structure type, 0 to 15, so the order of the entries must not change.
const Shape kShapes[kTypes] = {
    {sizeof(BiosRecord),
     {S(BiosRecord, Vendor), S(BiosRecord, BiosVersion), S(BiosRecord, BiosReleaseDate),
      {offsetof(BiosRecord, CharacteristicsExtension), Ptr::kExtension}, L(BiosRecord)}},
    {sizeof(SystemRecord),
     {S(SystemRecord, Manufacturer), S(SystemRecord, ProductName), S(SystemRecord, Version),
      S(SystemRecord, SerialNumber), L(SystemRecord)}},
    {sizeof(BaseboardRecord),
     {S(BaseboardRecord, Manufacturer), S(BaseboardRecord, Product), S(BaseboardRecord, Version),
      S(BaseboardRecord, SerialNumber), L(BaseboardRecord)}},
    {sizeof(ChassisRecord),
     {S(ChassisRecord, Manufacturer), S(ChassisRecord, Version), S(ChassisRecord, SerialNumber),
      S(ChassisRecord, AssetTagNumber), L(ChassisRecord)}},
    {sizeof(ProcessorRecord),
     {S(ProcessorRecord, SocketDesignation), S(ProcessorRecord, ProcessorManufacturer),
      S(ProcessorRecord, ProcessorVersion), L(ProcessorRecord)}},
    {sizeof(MemoryControllerRecord),
     {{offsetof(MemoryControllerRecord, MemoryModuleConfigurationHandles), Ptr::kHandles},
      L(MemoryControllerRecord)}},
    {sizeof(MemoryModuleRecord), {S(MemoryModuleRecord, SocketDesignation), L(MemoryModuleRecord)}},
    {sizeof(CacheRecord), {S(CacheRecord, SocketDesignation), L(CacheRecord)}},
    {sizeof(PortConnectorRecord),
     {S(PortConnectorRecord, InternalReferenceDesignator), S(PortConnectorRecord, ExternalReferenceDesignator),
      L(PortConnectorRecord)}},
    {sizeof(SystemSlotRecord), {S(SystemSlotRecord, SlotDesignation), L(SystemSlotRecord)}},
    {sizeof(OnboardDevicesRecord),
     {S(OnboardDevicesRecord, DescriptionString1), S(OnboardDevicesRecord, DescriptionString2),
      L(OnboardDevicesRecord)}},
    {sizeof(OemStringsRecord), {{offsetof(OemStringsRecord, Strings), Ptr::kStrings}, L(OemStringsRecord)}},
    {sizeof(ConfigOptionsRecord),
     {{offsetof(ConfigOptionsRecord, Strings), Ptr::kStrings}, L(ConfigOptionsRecord)}},
    {sizeof(BiosLanguageRecord), {S(BiosLanguageRecord, CurrentLanguage), L(BiosLanguageRecord)}},
    {sizeof(GroupAssociationsRecord), {L(GroupAssociationsRecord)}},
    {sizeof(EventLogRecord), {L(EventLogRecord)}},
};

struct NewShape {
    uint32_t code;
    Shape shape;
};

// These codes are stored with their shapes because the index does not yield them; list indexes 0
// to 3 select an entry here, and higher ones share kStructureShape.
const NewShape kNewShapes[4] = {
    {VEXO_QUERY_PROCESSOR_DETAIL,
     {sizeof(ProcessorDetailRecord),
      {S(ProcessorDetailRecord, SerialNumber), S(ProcessorDetailRecord, AssetTag), S(ProcessorDetailRecord, PartNumber),
       S(ProcessorDetailRecord, SocketType), L(ProcessorDetailRecord)}}},
    {VEXO_QUERY_MEMORY_ARRAY, {sizeof(MemoryArrayRecord), {L(MemoryArrayRecord)}}},
    {VEXO_QUERY_MEMORY_DEVICE,
     {sizeof(MemoryDeviceRecord),
      {S(MemoryDeviceRecord, DeviceLocator), S(MemoryDeviceRecord, BankLocator), S(MemoryDeviceRecord, Manufacturer),
       S(MemoryDeviceRecord, SerialNumber), S(MemoryDeviceRecord, AssetTag), S(MemoryDeviceRecord, PartNumber),
       S(MemoryDeviceRecord, FirmwareVersion), L(MemoryDeviceRecord)}}},
    {VEXO_QUERY_MEMORY_MAPPED_ADDRESS, {sizeof(MemoryMappedAddressRecord), {L(MemoryMappedAddressRecord)}}},
};
const Shape kStructureShape = {sizeof(StructureRecord),
                               {{offsetof(StructureRecord, Formatted), Ptr::kFormatted},
                                {offsetof(StructureRecord, Strings), Ptr::kStrings},
                                L(StructureRecord)}};

const Shape &NewShapeOf(unsigned i) { return i < 4 ? kNewShapes[i].shape : kStructureShape; }

#undef S
#undef L

// Copying with memcpy lets p have any alignment.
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

// A zero address gives null without quotes, so it stays distinct from an empty string, which gives
// a pair of quotes.
std::string Quoted(uint32_t address) {
    if (!address) return "null";
    std::string out = "\"";
    for (const char *s = Pointer<char>(address); *s; ++s) {
        const auto c = static_cast<unsigned char>(*s);
        // Escaping control bytes keeps a record on one line, and escaping quotes and backslashes
        // keeps the text unambiguous. Byte 0x09 becomes \x09.
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            out += "\\x" + Hex(&c, 1);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

uint32_t RecordBytes(unsigned type) { return kShapes[type].size; }
uint32_t LinkAt(unsigned type) { return kShapes[type].size - 4; }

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

// A null first gives an empty list. The cap makes the walk end even when the links form a circle.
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
            // Four bytes are eight hex digits, so a field at offset 4 covers digits 8 to 15. The
            // dashes have the same length, which keeps the later offsets valid.
            bytes.replace(f.offset * 2, 8, "--------");
            const uint32_t v = Get32(r + f.offset);
            fields += " @" + std::to_string(f.offset) + "=";
            switch (f.kind) {
                case Ptr::kString:
                    fields += Quoted(v);
                    break;
                case Ptr::kLink: {
                    // A list gathered by following links matches here, except that a last record
                    // cut off by the cap still has a nonzero link and prints WRONG-LINK.
                    const uint32_t next = i + 1 < records.size() ? Address(records[i + 1]) : 0;
                    fields += v == next ? (next ? "next" : "end") : "WRONG-LINK";
                    break;
                }
                case Ptr::kHandles: {
                    // Handles start 15 bytes into the structure: length 23 gives 4 handles, 8
                    // bytes. The test for less than 15 keeps the unsigned subtraction from
                    // wrapping.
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
                    // A count of 0 prints an empty pair of brackets, and a zero entry prints null
                    // in its place.
                    for (uint32_t k = 0; k < r[f.offset - 1]; ++k)
                        fields += (k ? "," : "") + Quoted(Get32(Pointer<uint8_t>(v) + 4 * k));
                    fields += "]";
                    break;
                }
                case Ptr::kExtension:
                    if (!v) {
                        fields += "null";
                    } else {
                        // The extension is what follows the first 18 bytes, so length 20 gives 2
                        // bytes. An address with no such bytes is reported instead of being read
                        // with a wrapped length.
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
    return Describe(kShapes[type], "type " + std::to_string(type), records);
}

// From index 4 on, the structure type is i - 4: index 21 asks for type 17.
uint32_t NewCode(unsigned i) { return i < 4 ? kNewShapes[i].code : VEXO_QUERY_STRUCTURE(i - 4); }
uint32_t NewRecordBytes(unsigned i) { return NewShapeOf(i).size; }

List FollowNewLinks(unsigned i, const uint8_t *first) {
    List out;
    const uint32_t link = NewShapeOf(i).size - 4;
    for (const uint8_t *r = first; r && out.size() < 100000; r = Pointer<uint8_t>(Get32(r + link))) out.push_back(r);
    return out;
}

std::string DescribeNewList(unsigned i, const List &records) {
    // The code is printed in decimal, so 0x104 shows as 260.
    return Describe(NewShapeOf(i), "code " + std::to_string(NewCode(i)), records);
}

std::string DescribeLibraryInfo(const uint8_t *record) {
    std::string s = Hex(record, sizeof(LibraryInfoRecord));
    s.replace(offsetof(LibraryInfoRecord, TableAddress) * 2, 8, "--------");
    return s;
}

std::string DescribeEntryPoint(const uint8_t *record) {
    std::string s = Hex(record, 15);
    // The table address is bytes 8 to 11 of the record, hence digits 16 to 23.
    s.replace(16, 8, "--------");
    return s;
}

std::vector<uint8_t> WithAddressesOf(unsigned type, const uint8_t *ours, const uint8_t *theirs) {
    std::vector<uint8_t> out(ours, ours + kShapes[type].size);
    // String and extension addresses stay those of ours, so a difference in them still shows when
    // the result is compared with theirs.
    for (const PtrField &f : kShapes[type].ptrs) {
        // Strings and the characteristics extension point into the table; the
        // rest into the heap of whoever made the record.
        if (f.kind == Ptr::kLink || f.kind == Ptr::kHandles || f.kind == Ptr::kStrings)
            std::memcpy(&out[f.offset], theirs + f.offset, 4);
    }
    return out;
}

}  // namespace quorvix::e2e
