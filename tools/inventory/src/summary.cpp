/*
 * Condenses an Inventory into a Summary and prints it. MakeSummary takes the first system and
 * firmware records, all processors and all memory devices, with core counts from DetailOf and the
 * Use of a device's array from ArrayUses. WriteSummary works from the Summary alone, so flags and
 * totals must be settled before it runs.
 */
#include "summary.h"

#include <map>

#include "dmi_text.h"
#include "memory_names.h"
#include "names.h"

namespace inventory {
namespace {

// Relies on referents having the same order as the layout's fields. A field missing from the
// layout and a string that was not given both read "Not Specified".
std::string Text(const Record &record, int structure_offset) {
    size_t i = 0;
    if (FieldFrom(*record.layout, structure_offset, &i) && record.referents[i].string)
        return DmidecodePrintable(record.referents[i].string->bytes);
    return "Not Specified";
}

// dmidecode's count: the byte, or the 16-bit field where the byte is 0xFF
// and the structure holds it; none where that gives 0 (not given).
std::optional<unsigned> Count(const Record &detail, int narrow, int wide, unsigned wide_length) {
    const uint64_t n = FieldAt(detail, narrow);
    // A byte of 0xFF with a 16-bit value of 0x0100 gives 256. In a structure too short for the
    // wide field, 0xFF stands as 255.
    const uint64_t count = detail.Length() >= wide_length && n == 0xFF ? FieldAt(detail, wide) : n;
    if (count == 0) return std::nullopt;
    return static_cast<unsigned>(count);
}

constexpr uint8_t kSystemMemory = 0x03;   // Memory Array Use

// The Use of each memory array (type 16) by its handle.
std::map<uint64_t, uint8_t> ArrayUses(const Inventory &inv) {
    std::map<uint64_t, uint8_t> uses;
    const auto arrays = inv.details.find(VEXO_QUERY_MEMORY_ARRAY);
    if (arrays != inv.details.end())
        for (const Record &a : arrays->second)
            if (a.Length() > 0x05) uses.emplace(ReadLE(a.raw, 2, 2), static_cast<uint8_t>(FieldAt(a, 0x05)));
    return uses;
}

Summary::Device MakeDevice(const Inventory &inv, const Record &d, const std::map<uint64_t, uint8_t> &uses) {
    const StructureValue *structure = StructureOf(inv, d);
    std::string locator = Text(d, 0x10), bank = Text(d, 0x11);
    // The record alone cannot tell a missing string from a wrong string number. If the structure's
    // own byte at 0x10 is not 0, a string was named but not found, as with number 5 where only 3
    // exist.
    if (structure && locator == "Not Specified" && structure->formatted.size() > 0x10 && structure->formatted[0x10])
        locator = "<BAD INDEX>";
    Summary::Device device;
    device.locator = locator;
    device.bank_locator = bank;
    device.size = DeviceSizeText(d);
    device.type = OrUnnamed(MemoryTypeName(static_cast<uint8_t>(FieldAt(d, 0x12))));
    device.speed = d.Length() >= 0x17 ? DeviceSpeedText(d) : "Unknown";
    device.kilobytes = DeviceKilobytes(d);
    const auto array = uses.find(FieldAt(d, 0x04));
    // Without a matching array, use stays empty and system_memory keeps its default of true, so
    // the device still counts as a slot.
    if (array != uses.end()) {
        device.use = OrUnnamed(MemoryArrayUseName(array->second));
        device.system_memory = array->second == kSystemMemory;
    }
    return device;
}

}  // namespace

std::string Summary::TotalText() const { return MemorySizeText(total_kilobytes, 1); }

size_t Summary::Slots() const {
    size_t n = 0;
    // Adds the flag as 0 or 1. Empty slots are included, unlike in populated.
    for (const Device &d : devices) n += d.system_memory;
    return n;
}

std::string Summary::Device::Shown() const { return repeated_locator ? locator + " (" + bank_locator + ")" : locator; }

Summary MakeSummary(const Inventory &inv) {
    Summary s;
    // After SelectTypes this list may be empty although the table has such a structure; the
    // summary then shows no record.
    if (!inv.by_type[1].empty()) {
        const Record &system = inv.by_type[1].front();
        Summary::System sys{Text(system, 0x04), Text(system, 0x05), Text(system, 0x07), std::nullopt};
        const StructureValue *structure = StructureOf(inv, system);
        // The UUID takes the 16 bytes 0x08 to 0x17, so both the stated length and the bytes at
        // hand must reach 0x18.
        if (structure && structure->length >= 0x18 && structure->formatted.size() >= 0x18)
            sys.uuid = UuidText(structure->formatted.data() + 0x08, DmidecodeVersion(inv));
        s.system = sys;
    }
    if (!inv.by_type[0].empty()) {
        const Record &bios = inv.by_type[0].front();
        s.firmware = Summary::Firmware{Text(bios, 0x04), Text(bios, 0x05), Text(bios, 0x08)};
    }
    for (const Record &cpu : inv.by_type[4]) {
        // The mask keeps bit 6 and bits 0 to 2. A Status of 0x41 passes, 0x44 is populated but not
        // enabled, and 0x01 lacks the populated bit.
        Summary::Processor p{Text(cpu, 0x04), Text(cpu, 0x10), std::nullopt, std::nullopt,
                             (FieldAt(cpu, 0x18) & 0x47) == 0x41};
        const Record *detail = DetailOf(inv, cpu);
        if (detail && detail->Length() >= 0x28) {
            // Each last argument is the end of the 16-bit field: 0x2A plus 2 gives 0x2C, and 0x2E
            // plus 2 gives 0x30.
            p.cores = Count(*detail, 0x23, 0x2A, 0x2C);
            p.threads = Count(*detail, 0x25, 0x2E, 0x30);
        }
        s.processors.push_back(p);
    }
    const auto devices = inv.details.find(VEXO_QUERY_MEMORY_DEVICE);
    if (devices != inv.details.end()) {
        const std::map<uint64_t, uint8_t> uses = ArrayUses(inv);
        std::map<std::string, size_t> locators;
        for (const Record &d : devices->second) s.devices.push_back(MakeDevice(inv, d, uses));
        // All devices must be built and counted before any can be marked, because a repeat may
        // come later in the list.
        for (const Summary::Device &d : s.devices) ++locators[d.locator];
        for (Summary::Device &d : s.devices) {
            d.repeated_locator = locators[d.locator] > 1;
            // Stands after the repeat flag, so that devices outside system memory get the flag too
            // but do not enter the totals.
            if (!d.system_memory || !d.Installed()) continue;
            ++s.populated;
            // Modules of 8388608 kB, 8388608 kB and unknown size beside one empty slot give
            // populated 3, total_kilobytes 16777216 and unknown_size 1, with Slots at 4.
            if (d.kilobytes)
                s.total_kilobytes += *d.kilobytes;
            else
                ++s.unknown_size;
        }
    }
    return s;
}

void WriteSummary(const Summary &s, std::ostream &out) {
    out << "Summary\n";
    if (s.system) {
        out << "  System: " << s.system->manufacturer << ' ' << s.system->product << '\n'
            << "  Serial number: " << s.system->serial_number << '\n';
        if (s.system->uuid) out << "  UUID: " << *s.system->uuid << '\n';
    } else {
        out << "  System: no record\n";
    }
    if (s.firmware)
        out << "  Firmware: " << s.firmware->vendor << ", version " << s.firmware->version << ", "
            << s.firmware->date << '\n';
    else
        out << "  Firmware: no record\n";
    size_t enabled = 0;
    for (const Summary::Processor &p : s.processors) enabled += p.enabled;
    out << "  Processors: " << enabled << " enabled of " << s.processors.size()
        << (s.processors.size() == 1 ? " socket\n" : " sockets\n");
    for (const Summary::Processor &p : s.processors) {
        // Sockets that are empty or disabled appear only in the count above.
        if (!p.enabled) continue;
        out << "    " << p.socket << ": " << p.version;
        if (p.cores) out << ", " << *p.cores << (*p.cores == 1 ? " core" : " cores");
        if (p.threads) out << ", " << *p.threads << (*p.threads == 1 ? " thread" : " threads");
        out << '\n';
    }
    if (s.devices.empty()) {
        out << "  Memory: no memory device (type 17) in the table\n";
        return;
    }
    const size_t slots = s.Slots();
    out << "  Memory: " << s.TotalText() << " installed";
    if (s.unknown_size)
        out << " and " << s.unknown_size << (s.unknown_size == 1 ? " module" : " modules") << " of unknown size";
    out << ", " << s.populated << " of " << slots << (slots == 1 ? " slot" : " slots") << " populated\n";
    // Leaves the line open, because the second list adds the array's Use before the line break.
    auto line = [&out](const Summary::Device &d) {
        out << "    " << d.Shown() << ": " << d.size << ", " << d.type << ", " << d.speed;
    };
    for (const Summary::Device &d : s.devices)
        if (d.system_memory && d.Installed()) {
            line(d);
            out << '\n';
        }
    // Equal numbers mean that all devices belong to system memory, so the second heading is not
    // needed.
    if (slots == s.devices.size()) return;
    out << "  Other memory (arrays not of System Memory, not counted above):\n";
    for (const Summary::Device &d : s.devices)
        if (!d.system_memory && d.Installed()) {
            line(d);
            // use can be read without a test: MakeDevice clears system_memory only where it has
            // also set use.
            out << " (" << *d.use << ")\n";
        }
}

}  // namespace inventory
