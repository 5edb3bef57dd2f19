#include "canonical.h"

#include <cstddef>
#include <cstring>

#include "decode/extent.h"
#include "quorvix.h"

namespace quorvix::e2e {
namespace {

enum class Ptr { kString, kLink, kHandles, kStrings, kExtension };
struct PtrField {
    uint32_t offset;
    Ptr kind;
};
struct Shape {
    uint32_t size;
    std::vector<PtrField> ptrs;
};

#define S(R, f) PtrField{offsetof(R, f), Ptr::kString}
#define L(R) PtrField{offsetof(R, Link), Ptr::kLink}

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

#undef S
#undef L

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

List FollowLinks(unsigned type, const uint8_t *first) {
    List out;
    for (const uint8_t *r = first; r && out.size() < 100000; r = Pointer<uint8_t>(Get32(r + LinkAt(type))))
        out.push_back(r);
    return out;
}

std::string DescribeList(unsigned type, const List &records) {
    const Shape &shape = kShapes[type];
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
                    fields += "[";
                    for (uint32_t k = 0; k < r[4]; ++k) fields += (k ? "," : "") + Quoted(Get32(Pointer<uint8_t>(v) + 4 * k));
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
            }
        }
        text += "type " + std::to_string(type) + " #" + std::to_string(i) + " " + bytes + fields + "\n";
    }
    return text;
}

std::string DescribeEntryPoint(const uint8_t *record) {
    std::string s = Hex(record, 15);
    s.replace(16, 8, "--------");
    return s;
}

std::vector<uint8_t> WithAddressesOf(unsigned type, const uint8_t *ours, const uint8_t *theirs) {
    std::vector<uint8_t> out(ours, ours + kShapes[type].size);
    for (const PtrField &f : kShapes[type].ptrs) {
        // Strings and the characteristics extension point into the table; the
        // rest into the heap of whoever made the record.
        if (f.kind == Ptr::kLink || f.kind == Ptr::kHandles || f.kind == Ptr::kStrings)
            std::memcpy(&out[f.offset], theirs + f.offset, 4);
    }
    return out;
}

std::vector<uint8_t> PresentedEntryPoint(const std::vector<uint8_t> &table, uint32_t table_address,
                                         uint8_t bcd_revision) {
    const TableView view{table.data(), static_cast<uint32_t>(table.size())};
    uint32_t n = 0;
    StructureExtent s;
    for (uint32_t pos = 0; NextStructure(view, pos, &s); pos = s.end) ++n;
    std::vector<uint8_t> entry = {'_', 'D', 'M', 'I', '_', 0, static_cast<uint8_t>(table.size()),
                                  static_cast<uint8_t>(table.size() >> 8), 0, 0, 0, 0, static_cast<uint8_t>(n),
                                  static_cast<uint8_t>(n >> 8), bcd_revision};
    for (size_t i = 0; i < 4; ++i) entry[8 + i] = static_cast<uint8_t>(table_address >> (8 * i));
    uint8_t sum = 0;
    for (uint8_t b : entry) sum = static_cast<uint8_t>(sum + b);
    entry[5] = static_cast<uint8_t>(0x100 - sum);
    return entry;
}

}  // namespace quorvix::e2e
