/*
 * Turns the answer of the firmware-table service into a dump that stands on its own: a newly built
 * entry point, then the table at kDumpTableOffset. CaptureToFile reads, converts and writes, using
 * the callbacks of CaptureSystem for both ends, and stops at the first failure. The conversion
 * walks the table first, because the kept length, the structure count and the largest size can go
 * into the header, and it works out checksums only once the bytes they cover are set. A failed
 * conversion is marked by empty bytes plus an error text.
 */
#include "capture.h"

#include <algorithm>

#include "decode/extent.h"
#include "options.h"

namespace inventory {
namespace {

constexpr uint32_t kAnswerHeader = 8;
constexpr uint32_t kLegacyTableLimit = 0xFFFF;  // "_SM_" holds a 16-bit table length

// The byte that makes bytes [from, from + n) sum to 0.
uint8_t Checksum(const std::vector<uint8_t> &b, size_t from, size_t n) {
    uint8_t sum = 0;
    for (size_t i = from; i < from + n; ++i) sum = static_cast<uint8_t>(sum + b[i]);
    // The checksum byte itself must still be 0 when this runs. A sum of 0x34 gives 0xCC, and a sum
    // of 0 gives 0x100, which the cast brings back to 0.
    return static_cast<uint8_t>(0x100 - sum);
}

struct Walk {
    uint32_t structures = 0;
    uint32_t whole = 0;     // bytes up to the end of the last whole structure
    uint32_t largest = 0;
};

// Whole structures from the start, up to limit bytes, ending after type 127.
Walk WalkTable(const uint8_t *table, uint32_t length, uint32_t limit) {
    Walk w;
    const quorvix::TableView view{table, std::min(length, limit)};
    quorvix::StructureExtent s;
    while (w.whole < view.length && quorvix::NextStructure(view, w.whole, &s)) {
        ++w.structures;
        w.largest = std::max(w.largest, s.end - s.pos);
        w.whole = s.end;
        if (s.type == 127) break;
    }
    return w;
}

}  // namespace

DumpFile DumpFromServiceAnswer(const uint8_t *answer, uint32_t size) {
    DumpFile d;
    if (!answer || size < kAnswerHeader) {
        d.error = "the firmware-table service answered " + std::to_string(size) +
                  " bytes, fewer than its 8-byte header";
        return d;
    }
    d.major = answer[1];
    d.minor = answer[2];
    const uint32_t announced = quorvix::GetU32(answer + 4);
    uint32_t length = announced;
    // The size check above keeps size - kAnswerHeader from wrapping, while adding 8 to the
    // announced length could overflow: 0xFFFFFFFF announced in a 108-byte answer is cut to 100.
    if (length > size - kAnswerHeader) {
        length = size - kAnswerHeader;
        d.notes.push_back("the answer announces " + std::to_string(announced) + " table bytes and holds " +
                          std::to_string(length) + "; the dump holds those");
    }
    const uint8_t *table = answer + kAnswerHeader;
    d.smbios3 = d.major >= 3;
    const Walk walk = WalkTable(table, length, d.smbios3 ? length : kLegacyTableLimit);
    if (walk.structures == 0) {
        d.error = "the firmware-table service's table holds no whole structure";
        return d;
    }
    d.structures = walk.structures;
    // An "_SM3_" entry point states a maximum size, so trailing bytes may stay; "_SM_" states the
    // table's length, so the table is cut after its last whole structure.
    uint32_t kept = length;
    if (!d.smbios3 && walk.whole < length) {
        kept = walk.whole;
        d.notes.push_back(std::to_string(length - kept) + " bytes after the last whole structure are left out");
    }

    d.bytes.assign(kDumpTableOffset + kept, 0);
    std::vector<uint8_t> &b = d.bytes;
    if (d.smbios3) {
        const char anchor[] = "_SM3_";
        std::copy(anchor, anchor + 5, b.begin());
        b[6] = 0x18;  // entry point length
        b[7] = d.major;
        b[8] = d.minor;
        b[9] = 0;     // docrev: the service does not give it
        b[10] = 1;    // entry point revision
        quorvix::PutU32(b.data(), 0x0C, kept);             // structure table maximum size
        quorvix::PutU32(b.data(), 0x10, kDumpTableOffset);  // 64-bit table address, high half 0
        b[5] = Checksum(b, 0, 0x18);
    } else {
        const char anchor[] = "_SM_", dmi[] = "_DMI_";
        std::copy(anchor, anchor + 4, b.begin());
        b[5] = 0x1F;
        b[6] = d.major;
        b[7] = d.minor;
        // Fits 16 bits, as does kept, because the walk stopped at kLegacyTableLimit.
        quorvix::PutU16(b.data(), 0x08, walk.largest);
        std::copy(dmi, dmi + 5, b.begin() + 0x10);
        quorvix::PutU16(b.data(), 0x16, kept);
        quorvix::PutU32(b.data(), 0x18, kDumpTableOffset);
        quorvix::PutU16(b.data(), 0x1C, walk.structures);
        // One nibble each: 2.7 becomes 0x27. A part above 15 does not fit, and the byte is then 0.
        b[0x1E] = d.major < 16 && d.minor < 16 ? static_cast<uint8_t>(d.major << 4 | d.minor) : 0;
        // Must come before b[4], whose sum over 0x1F bytes takes in this byte.
        b[0x15] = Checksum(b, 0x10, 0x0F);
        b[4] = Checksum(b, 0, 0x1F);
    }
    std::copy(table, table + kept, b.begin() + kDumpTableOffset);
    return d;
}

int CaptureToFile(const std::string &path, const CaptureSystem &system, std::ostream &out, std::ostream &err) {
    const std::string named = "quorvix-inventory: --dump-bin " + path + ": ";
    std::vector<uint8_t> answer;
    std::string error;
    if (!system.read_table(&answer, &error)) {
        err << named << error << '\n';
        return kExitUsage;
    }
    const DumpFile dump = DumpFromServiceAnswer(answer.data(), static_cast<uint32_t>(answer.size()));
    if (dump.bytes.empty()) {
        err << named << dump.error << '\n';
        return kExitUsage;
    }
    if (!system.write(path, dump.bytes, &error)) {
        err << named << error << '\n';
        return kExitUsage;
    }
    // Notes go to err once the write has succeeded, leaving just the summary line for out.
    for (const std::string &note : dump.notes) err << named << note << '\n';
    out << "Wrote " << path << ": SMBIOS " << unsigned{dump.major} << '.' << unsigned{dump.minor} << ", "
        << dump.structures << " structures, " << dump.bytes.size() - kDumpTableOffset
        << " table bytes at 0x20 behind a \"" << (dump.smbios3 ? "_SM3_" : "_SM_") << "\" entry point.\n";
    return kExitDelivered;
}

}  // namespace inventory
