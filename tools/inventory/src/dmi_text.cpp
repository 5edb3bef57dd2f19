#include "dmi_text.h"

#include <cstdint>
#include <cstdio>

#include "memory_names.h"
#include "names.h"
#include "processor_names.h"

namespace inventory {
namespace {

std::string Format(const char *format, unsigned long long value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Hex4(uint64_t value) { return Format("0x%04llX", value); }

// A string field as dmidecode shows it.
std::string StringAt(const Record &record, int offset, const StructureValue *s) {
    size_t i = 0;
    if (FieldFrom(*record.layout, offset, &i) && record.referents[i].string)
        return DmidecodePrintable(record.referents[i].string->bytes);
    if (s && s->formatted.size() > static_cast<size_t>(offset) && s->formatted[static_cast<size_t>(offset)] != 0)
        return "<BAD INDEX>";
    return "Not Specified";
}

class Lines {
public:
    void Add(const std::string &label, const std::string &value) { lines_.push_back({label, value, {}, false}); }
    // Splits joined at each newline, so "A\nB" becomes two items; the text after the last newline
    // is added after the loop. A lone "None" becomes an ordinary value line instead of a list of
    // one.
    void List(const std::string &label, const std::string &joined) {
        if (joined == "None") return Add(label, "None");
        DmiLine line{label, "", {}, true};
        size_t at = 0;
        for (size_t nl; (nl = joined.find('\n', at)) != std::string::npos; at = nl + 1)
            line.items.push_back(joined.substr(at, nl - at));
        line.items.push_back(joined.substr(at));
        lines_.push_back(line);
    }
    // Moves the lines out, so call it once, when the printer has finished.
    std::vector<DmiLine> Take() { return std::move(lines_); }

private:
    std::vector<DmiLine> lines_;
};

std::string ErrorHandle(uint64_t code) {
    return code == 0xFFFE ? "Not Provided" : code == 0xFFFF ? "No Error" : Hex4(code);
}

std::string CacheHandle(uint64_t code, const char *level, uint16_t version) {
    if (code != 0xFFFF) return Hex4(code);
    // 0xFFFF means no handle, but its wording depends on the version: from 2.3 it reads "Not
    // Provided", before that "No L2 Cache" for level "L2".
    return version >= 0x0203 ? "Not Provided" : std::string("No ") + level + " Cache";
}

std::string Width(uint64_t code) { return code == 0xFFFF || code == 0 ? "Unknown" : Format("%llu bits", code); }

std::string Speed(uint64_t code, uint64_t extended) {
    // 0xFFFF in the 16-bit speed says that the real value is in the extended field; callers pass 0
    // for extended when the structure is too short to hold one.
    if (code == 0xFFFF) return extended == 0 ? "Unknown" : Format("%llu MT/s", extended);
    return code == 0 ? "Unknown" : Format("%llu MT/s", code);
}

std::string Voltage(uint64_t millivolts) {
    if (millivolts == 0) return "Unknown";
    char text[32];
    // Whole tenths keep one decimal, so 1200 gives "1.2 V" and 1000 gives "1.0 V"; other values go
    // through %g, so 1250 gives "1.25 V" and not a rounded tenth.
    if (millivolts % 100)
        std::snprintf(text, sizeof text, "%g V", static_cast<double>(static_cast<float>(millivolts) / 1000));
    else
        std::snprintf(text, sizeof text, "%.1f V", static_cast<double>(static_cast<float>(millivolts) / 1000));
    return text;
}

std::string ManufacturerId(uint64_t code) {
    if (code == 0) return "Unknown";
    char text[40];
    // The low byte holds the bank, counted from 0 with its top bit ignored, and the high byte the
    // maker's code: 0x2C80 gives "Bank 1, Hex 0x2C".
    std::snprintf(text, sizeof text, "Bank %d, Hex 0x%02X", static_cast<int>(code & 0x7F) + 1,
                  static_cast<unsigned>(code >> 8));
    return text;
}

std::string ProductId(uint64_t code) { return code == 0 ? "Unknown" : Hex4(code); }

std::string OptionalSize(uint64_t code) {
    if (code == UINT64_MAX) return "Unknown";
    return code == 0 ? "None" : MemorySizeText(code, 0);
}

void Processor(const Record &r, const StructureValue *s, uint16_t version, Lines &out) {
    const unsigned length = r.Length();
    // Each length test in this function is the end of the last field read after it: the three
    // handles end at 0x20. A short structure keeps the lines already added and loses only the
    // later ones.
    if (length < 0x20) return;
    out.Add("L1 Cache Handle", CacheHandle(FieldAt(r, 0x1A), "L1", version));
    out.Add("L2 Cache Handle", CacheHandle(FieldAt(r, 0x1C), "L2", version));
    out.Add("L3 Cache Handle", CacheHandle(FieldAt(r, 0x1E), "L3", version));
    if (length < 0x23) return;
    out.Add("Serial Number", StringAt(r, 0x20, s));
    out.Add("Asset Tag", StringAt(r, 0x21, s));
    out.Add("Part Number", StringAt(r, 0x22, s));
    if (length < 0x28) return;
    // A count has a byte at offset and a 16-bit form at wide; wide_length is the structure length
    // at which the 16-bit form is wholly present.
    struct Count {
        const char *label;
        int offset, wide, wide_length;
    };
    for (const Count &c : {Count{"Core Count", 0x23, 0x2A, 0x2C}, Count{"Core Enabled", 0x24, 0x2C, 0x2E},
                           Count{"Thread Count", 0x25, 0x2E, 0x30}}) {
        const uint64_t narrow = FieldAt(r, c.offset);
        if (narrow == 0) continue;
        // 0xFF in the byte defers to the 16-bit field: with length 0x30 and 0x0180 at 0x2A, Core
        // Count prints 384. If the structure ends before that field, 255 is printed as it stands.
        out.Add(c.label, Format("%llu", length >= static_cast<unsigned>(c.wide_length) && narrow == 0xFF
                                            ? FieldAt(r, c.wide)
                                            : narrow));
    }
    if (length >= 0x32 && FieldAt(r, 0x30) != 0) out.Add("Thread Enabled", Format("%llu", FieldAt(r, 0x30)));
    out.List("Characteristics", ProcessorCharacteristicsText(static_cast<uint16_t>(FieldAt(r, 0x26)), "\n"));
}

void MemoryArray(const Record &r, Lines &out) {
    if (r.Length() < 0x0F) return;
    out.Add("Location", OrUnnamed(MemoryArrayLocationName(static_cast<uint8_t>(FieldAt(r, 0x04)))));
    out.Add("Use", OrUnnamed(MemoryArrayUseName(static_cast<uint8_t>(FieldAt(r, 0x05)))));
    out.Add("Error Correction Type", OrUnnamed(MemoryErrorCorrectionName(static_cast<uint8_t>(FieldAt(r, 0x06)))));
    const uint64_t capacity = FieldAt(r, 0x07);
    // 0x80000000 is the marker for a capacity held in the 64-bit field at 0x0F, which ends at
    // 0x17. That field counts bytes (shift 0), whereas the 32-bit one counts kB (shift 1).
    if (capacity == 0x80000000)
        out.Add("Maximum Capacity", r.Length() < 0x17 ? "Unknown" : MemorySizeText(FieldAt(r, 0x0F), 0));
    else
        out.Add("Maximum Capacity", MemorySizeText(capacity, 1));
    out.Add("Error Information Handle", ErrorHandle(FieldAt(r, 0x0B)));
    out.Add("Number Of Devices", Format("%llu", FieldAt(r, 0x0D)));
}

void MemoryDevice(const Record &r, const StructureValue *s, Lines &out) {
    const unsigned length = r.Length();
    if (length < 0x15) return;
    out.Add("Array Handle", Hex4(FieldAt(r, 0x04)));
    out.Add("Error Information Handle", ErrorHandle(FieldAt(r, 0x06)));
    out.Add("Total Width", Width(FieldAt(r, 0x08)));
    out.Add("Data Width", Width(FieldAt(r, 0x0A)));
    out.Add("Size", DeviceSizeText(r));
    out.Add("Form Factor", OrUnnamed(MemoryFormFactorName(static_cast<uint8_t>(FieldAt(r, 0x0E)))));
    const uint64_t set = FieldAt(r, 0x0F);
    out.Add("Set", set == 0 ? "None" : set == 0xFF ? "Unknown" : Format("%llu", set));
    out.Add("Locator", StringAt(r, 0x10, s));
    out.Add("Bank Locator", StringAt(r, 0x11, s));
    out.Add("Type", OrUnnamed(MemoryTypeName(static_cast<uint8_t>(FieldAt(r, 0x12)))));
    out.Add("Type Detail", MemoryTypeDetailText(static_cast<uint16_t>(FieldAt(r, 0x13))));
    if (length < 0x17) return;
    // No module in the slot: dmidecode leaves the rest out as irrelevant.
    if (FieldAt(r, 0x0C) == 0) return;
    out.Add("Speed", DeviceSpeedText(r));
    if (length < 0x1B) return;
    out.Add("Manufacturer", StringAt(r, 0x17, s));
    out.Add("Serial Number", StringAt(r, 0x18, s));
    out.Add("Asset Tag", StringAt(r, 0x19, s));
    out.Add("Part Number", StringAt(r, 0x1A, s));
    if (length < 0x1C) return;
    // Only the low four bits are the rank; the upper four are masked off so that they cannot
    // inflate it.
    const uint64_t rank = FieldAt(r, 0x1B) & 0x0F;
    out.Add("Rank", rank == 0 ? "Unknown" : Format("%llu", rank));
    if (length < 0x22) return;
    out.Add("Configured Memory Speed", Speed(FieldAt(r, 0x20), length >= 0x5C ? FieldAt(r, 0x58) : 0));
    if (length < 0x28) return;
    out.Add("Minimum Voltage", Voltage(FieldAt(r, 0x22)));
    out.Add("Maximum Voltage", Voltage(FieldAt(r, 0x24)));
    out.Add("Configured Voltage", Voltage(FieldAt(r, 0x26)));
    if (length < 0x34) return;
    out.Add("Memory Technology", OrUnnamed(MemoryTechnologyName(static_cast<uint8_t>(FieldAt(r, 0x28)))));
    out.Add("Memory Operating Mode Capability", OperatingModeText(static_cast<uint16_t>(FieldAt(r, 0x29))));
    out.Add("Firmware Version", StringAt(r, 0x2B, s));
    out.Add("Module Manufacturer ID", ManufacturerId(FieldAt(r, 0x2C)));
    out.Add("Module Product ID", ProductId(FieldAt(r, 0x2E)));
    out.Add("Memory Subsystem Controller Manufacturer ID", ManufacturerId(FieldAt(r, 0x30)));
    out.Add("Memory Subsystem Controller Product ID", ProductId(FieldAt(r, 0x32)));
    // Here length is where the 8-byte field ends, for example 0x34 + 8 = 0x3C. The rows must stay
    // in ascending order, because the loop returns at the first field that does not fit.
    const struct {
        const char *label;
        int offset;
        unsigned length;
    } sizes[] = {{"Non-Volatile Size", 0x34, 0x3C}, {"Volatile Size", 0x3C, 0x44}, {"Cache Size", 0x44, 0x4C},
                 {"Logical Size", 0x4C, 0x54}};
    for (const auto &size : sizes) {
        if (length < size.length) return;
        out.Add(size.label, OptionalSize(FieldAt(r, size.offset)));
    }
}

void MappedAddress(const Record &r, Lines &out) {
    if (r.Length() < 0x0F) return;
    const uint64_t start = FieldAt(r, 0x04), end = FieldAt(r, 0x08);
    // A start of 0xFFFFFFFF hands over to the 64-bit addresses, provided the structure reaches
    // 0x1F, where the second of them ends.
    if (r.Length() >= 0x1F && start == 0xFFFFFFFF) {
        const uint64_t xstart = FieldAt(r, 0x0F), xend = FieldAt(r, 0x17);
        out.Add("Starting Address", Format("0x%016llXk", xstart));
        out.Add("Ending Address", Format("0x%016llXk", xend));
        out.Add("Range Size", xstart == xend ? "Invalid" : MemorySizeText(xend - xstart + 1, 0));
    } else {
        // Addresses here are in kB. Shifting right by 2 leaves 4 kB units, and the remaining two
        // bits become the last three hex digits: 5 gives 1 and 0x400, printed as 0x00000001400,
        // which is 5120 bytes.
        out.Add("Starting Address", Format("0x%08llX", start >> 2) + Format("%03llX", (start & 3) << 10));
        // The end is inclusive, so 0x3FF is added to reach the last byte of its kB: 7 prints as
        // 0x00000001FFF.
        out.Add("Ending Address", Format("0x%08llX", end >> 2) + Format("%03llX", ((end & 3) << 10) + 0x3FF));
        // The mask keeps 32-bit wraparound in a 64-bit type. An end one below the start yields 0,
        // and so does the full range 0 to 0xFFFFFFFF; both print "Invalid".
        const uint64_t size = (end - start + 1) & 0xFFFFFFFF;
        out.Add("Range Size", size == 0 ? "Invalid" : MemorySizeText(size, 1));
    }
    out.Add("Physical Array Handle", Hex4(FieldAt(r, 0x0C)));
    out.Add("Partition Width", Format("%llu", FieldAt(r, 0x0E)));
}

// dmidecode's lines for the records of a code.
struct Printer {
    uint32_t code;
    void (*lines)(const Record &r, const StructureValue *s, uint16_t version, Lines &out);
};
const Printer kPrinters[] = {
    {VEXO_QUERY_PROCESSOR_DETAIL, Processor},
    {VEXO_QUERY_MEMORY_ARRAY, [](const Record &r, const StructureValue *, uint16_t, Lines &out) { MemoryArray(r, out); }},
    {VEXO_QUERY_MEMORY_DEVICE,
     [](const Record &r, const StructureValue *s, uint16_t, Lines &out) { MemoryDevice(r, s, out); }},
    {VEXO_QUERY_MEMORY_MAPPED_ADDRESS,
     [](const Record &r, const StructureValue *, uint16_t, Lines &out) { MappedAddress(r, out); }},
};

const Printer *PrinterOf(uint32_t code) {
    for (const Printer &p : kPrinters)
        if (p.code == code) return &p;
    return nullptr;
}

}  // namespace

bool HasDmidecodeLines(uint32_t code) { return PrinterOf(code) != nullptr; }

uint64_t FieldAt(const Record &record, int structure_offset) {
    size_t i = 0;
    const FieldSpec *field = FieldFrom(*record.layout, structure_offset, &i);
    if (!field) return 0;
    uint64_t value = 0;
    for (size_t b = field->width; b-- > 0;) {
        const size_t at = field->record_offset + b;
        value = value << 8 | (at < record.raw.size() ? record.raw[at] : 0u);
    }
    return value;
}

std::string DmidecodePrintable(const std::string &bytes) {
    std::string s = bytes;
    // Works byte by byte and keeps the length, so a multi-byte UTF-8 character turns into several
    // dots.
    for (char &c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) c = '.';
    }
    return s;
}

namespace {

// The version the table claims (major << 8 | minor); major 0: not known.
uint16_t ClaimedVersion(const Inventory &inv) {
    if (inv.library && (inv.library->smbios_major || inv.library->smbios_minor))
        return static_cast<uint16_t>(inv.library->smbios_major << 8 | inv.library->smbios_minor);
    if (inv.entry_point && inv.entry_point->raw.size() > 14)
        return static_cast<uint16_t>((inv.entry_point->raw[14] & 0xF0) << 4 | (inv.entry_point->raw[14] & 0x0F));
    return 0;
}

constexpr uint16_t kUnknownVersionRule = 0x0206;

}  // namespace

uint16_t DmidecodeVersion(const Inventory &inv) {
    const uint16_t version = ClaimedVersion(inv);
    if (version >> 8 == 0) return kUnknownVersionRule;
    switch (version) {
    case 0x021F:
    case 0x0221: return 0x0203;
    case 0x0233: return 0x0206;
    default: return version;
    }
}

std::string UnknownVersionWarning(const Inventory &inv) {
    if (ClaimedVersion(inv) >> 8 != 0) return "";
    if (inv.library ? inv.library->status != VEXO_STATUS_TABLE_READ : !inv.entry_point) return "";
    const std::string claimed =
        inv.library ? Format("code 0x100 gives SMBIOS %llu", inv.library->smbios_major) +
                          Format(".%llu", inv.library->smbios_minor)
                    : "the entry point gives BCD revision 0";
    return "the table's SMBIOS version is not known (" + claimed +
           "): the UUID and the other fields whose reading depends on the version are read by the rule of"
           " SMBIOS 2.6 and later";
}

size_t IndexInList(const Inventory &inv, const Record &record) {
    const std::vector<Record> *list = nullptr;
    if (record.layout->code >= 2 && record.layout->code < 2 + quorvix::kTypeRecordCount) {
        list = &inv.by_type[static_cast<size_t>(record.layout->type)];
    } else {
        const auto it = inv.details.find(record.layout->code);
        if (it != inv.details.end()) list = &it->second;
    }
    if (!list || list->empty() || &record < list->data() || &record >= list->data() + list->size())
        return SIZE_MAX;
    return static_cast<size_t>(&record - list->data());
}

const StructureValue *StructureOf(const Inventory &inv, const Record &record) {
    const size_t i = IndexInList(inv, record);
    // A negative type has to be refused before the cast below would make it a huge subscript.
    if (i == SIZE_MAX || record.layout->type < 0) return nullptr;
    const auto &list = inv.structures[static_cast<size_t>(record.layout->type)];
    return i < list.size() ? &list[i] : nullptr;
}

// Pairs the two lists by position: the processor at place i belongs to the detail record at place
// i. The pointer refers into inv and lasts only as long as that list is left unchanged.
const Record *DetailOf(const Inventory &inv, const Record &cpu) {
    const size_t i = IndexInList(inv, cpu);
    const auto it = inv.details.find(VEXO_QUERY_PROCESSOR_DETAIL);
    if (i == SIZE_MAX || it == inv.details.end() || i >= it->second.size()) return nullptr;
    return &it->second[i];
}

std::vector<DmiLine> DmidecodeLines(const Record &record, const StructureValue *structure, uint16_t version) {
    Lines out;
    if (const Printer *printer = PrinterOf(record.layout->code)) printer->lines(record, structure, version, out);
    return out.Take();
}

std::string MemorySizeText(uint64_t value, int shift) {
    static const char *const kUnits[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB", "ZB"};
    uint64_t split[7];
    // Cuts the value into groups of 10 bits, one per unit; seven groups cover all 64 bits.
    for (int i = 0; i < 7; ++i) split[i] = (value >> (10 * i)) & 0x3FF;
    int i = 6;
    while (i > 0 && split[i] == 0) --i;
    uint64_t shown = split[i];
    // If the next lower group is not empty, both are shown in that smaller unit: 1536 kB splits
    // into 1 and 512 and prints "1536 kB", while 8388608 kB has only the GB group and prints "8
    // GB". Anything below those two groups is dropped.
    if (i > 0 && split[i - 1]) {
        --i;
        shown = split[i] + (split[i + 1] << 10);
    }
    return Format("%llu ", shown) + kUnits[i + shift];
}

std::string DeviceSizeText(const Record &device) {
    const uint64_t size = FieldAt(device, 0x0C);
    if (device.Length() >= 0x20 && size == 0x7FFF) {
        const uint64_t mb = FieldAt(device, 0x1C) & 0x7FFFFFFF;
        // Picks the largest unit that divides the size exactly: 1536 stays "1536 MB", 32768
        // becomes "32 GB" and 1048576 becomes "1 TB".
        if (mb & 0x3FF) return Format("%llu MB", mb);
        if (mb & 0xFFC00) return Format("%llu GB", mb >> 10);
        return Format("%llu TB", mb >> 20);
    }
    if (size == 0) return "No Module Installed";
    if (size == 0xFFFF) return "Unknown";
    // Bit 15 says the size is in kB; without it the size is in MB and is scaled to kB. 0x2000 is
    // 8192 MB, or "8 GB", and 0x8200 is "512 kB". 0xFFFF also has bit 15 set, so it must be caught
    // before this.
    const uint64_t kb = (size & 0x8000) ? (size & 0x7FFF) : (size & 0x7FFF) << 10;
    return MemorySizeText(kb, 1);
}

std::optional<uint64_t> DeviceKilobytes(const Record &device) {
    const uint64_t size = FieldAt(device, 0x0C);
    if (device.Length() >= 0x20 && size == 0x7FFF) return (FieldAt(device, 0x1C) & 0x7FFFFFFF) << 10;
    if (size == 0xFFFF) return std::nullopt;
    return (size & 0x8000) ? size & 0x7FFF : (size & 0x7FFF) << 10;
}

std::string DeviceSpeedText(const Record &device) {
    return Speed(FieldAt(device, 0x15), device.Length() >= 0x5C ? FieldAt(device, 0x54) : 0);
}

std::string UuidText(const uint8_t *p, uint16_t version) {
    bool zeros = true, ones = true;
    for (int i = 0; i < 16; ++i) {
        zeros = zeros && p[i] == 0x00;
        ones = ones && p[i] == 0xFF;
    }
    if (ones) return "Not Present";
    if (zeros) return "Not Settable";
    // From version 2.6 the first three UUID fields are taken as little-endian and their bytes
    // reversed: 00 11 22 33 44 55 prints as 33221100-5544. Older versions print the bytes in
    // stored order; the last eight bytes are the same either way.
    static const int kSwapped[] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += Format("%02llx", p[version >= 0x0206 ? kSwapped[i] : i]);
    }
    return out;
}

}  // namespace inventory
