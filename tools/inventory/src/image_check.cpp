/*
 * Reads a capture of an SMBIOS table, says in words why one cannot be used, and checks afterwards
 * whether the library's records really came from it. ReadImage sorts a path into folder or file,
 * has the capture reader parse it, and fills an ImageTable through Served or, for a memory image,
 * FlatImage; a service answer enters through ReadServiceTable. ImageNotUsed then compares that
 * ImageTable with an Inventory, and the two warning functions report table bytes that were cut off
 * or absent. Problems travel as text, and an empty string means there is none.
 */
#include "image_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "capture_format.h"
#include "captures.h"
#include "inventory.h"
#include "library_names.h"
#include "quorvix.h"

namespace inventory {

// Orders by type, handle, formatted bytes and strings in turn, the same four fields that
// operator== compares. ImageNotUsed needs this to sort two lists into one order, and handles alone
// would not do because they may repeat.
bool CapturedStructure::operator<(const CapturedStructure &o) const {
    if (type != o.type) return type < o.type;
    if (handle != o.handle) return handle < o.handle;
    if (formatted != o.formatted) return formatted < o.formatted;
    return strings < o.strings;
}

bool CapturedStructure::operator==(const CapturedStructure &o) const {
    return type == o.type && handle == o.handle && formatted == o.formatted && strings == o.strings;
}

namespace {

// The whole structures of a table, each with the strings its
// StructureRecord holds (the library's rule, at most StringCount's 255).
std::vector<CapturedStructure> Structures(const uint8_t *table, uint32_t length) {
    // Taken from the type of the StringCount field, so the limit here follows the record's.
    // Without it, a structure with more strings than a record can count would never equal the
    // delivered one.
    constexpr uint32_t kMostStrings = std::numeric_limits<decltype(StructureRecord::StringCount)>::max();
    std::vector<CapturedStructure> out;
    const quorvix::TableView view{table, length};
    quorvix::StructureExtent e;
    // Each round starts where the last structure ended. The walk stops at the first position where
    // NextStructure finds no whole structure, so trailing bytes or a cut structure add nothing to
    // the list.
    for (uint32_t pos = 0; quorvix::NextStructure(view, pos, &e); pos = e.end) {
        CapturedStructure s;
        s.type = e.type;
        // The handle follows the type and length bytes of the structure header, hence offset 2.
        s.handle = quorvix::GetU16(table + e.pos + 2);
        s.formatted.assign(table + e.pos, table + e.pos + e.length);
        quorvix::ForEachString(view, e, kMostStrings, [&](uint32_t at, uint32_t n) {
            s.strings.emplace_back(reinterpret_cast<const char *>(table + at), n);
        });
        out.push_back(std::move(s));
    }
    return out;
}

// A table as the companion's one view builder serves it: at most what the
// entry point announces, cut to what a "_DMI_" entry point can describe.
void Served(const vexohwio::CapturedTable &table, ImageTable *out) {
    out->held = table.held;
    out->announced = table.announced;
    // Neither number is enough alone: a file may hold less than its entry point announces, or
    // carry bytes after the table. With 5000 held and 4000 announced, 4000 are served; with 3000
    // held, 3000.
    const uint32_t length = std::min(table.held, table.announced);
    const vexohwio::LegacyTable cut = vexohwio::CutForLegacyEntryPoint(table.table, length);
    out->length = cut.length;
    out->entry_structures = cut.structures;
    out->structures = Structures(table.table, out->length);
    // What the cut took off is parsed as a table of its own, starting at the cut, just to count
    // its structures for BeyondViewWarning. Bytes held past the announced length are not part of
    // it. Without a cut both beyond_ fields keep their reset values.
    if (cut.length < length) {
        out->beyond_bytes = length - cut.length;
        out->beyond_structures = static_cast<uint32_t>(Structures(table.table + cut.length, out->beyond_bytes).size());
    }
}

// A flat memory image: the table its "_DMI_" entry point names, as the
// library reads it (no cut: the entry point is the image's own).
void FlatImage(const vexohwio::CaptureReading &r, ImageTable *out) {
    out->held = out->announced = out->length = r.table.held;
    out->structures = Structures(r.table.table, r.table.held);
    // entry_structures has 16 bits, like the count in a "_DMI_" entry point; a larger number stops
    // at 65535 instead of wrapping round.
    out->entry_structures = static_cast<uint16_t>(std::min<size_t>(out->structures.size(), 0xFFFF));
}

std::string Hex(uint64_t v) {
    char text[24];
    // Pads to eight digits but does not cut a longer address: 0xF0000 prints as 0x000F0000.
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(v));
    return text;
}

// An entry point's wrong checksum, in words: which, its byte, its value
// and the right one.
std::string WrongChecksum(const vexohwio::EntryPoint &ep) {
    using vexohwio::Checksum;
    // Whatever is neither kSm3 nor kSm is named "_DMI_", so this is meant for a reading already
    // found to have a wrong checksum, as under kBadChecksum.
    const char *name = ep.wrong == Checksum::kSm3 ? "\"_SM3_\"" : ep.wrong == Checksum::kSm ? "\"_SM_\"" : "\"_DMI_\"";
    char text[96];
    std::snprintf(text, sizeof text, "%s checksum (byte 0x%02X) is 0x%02X, where its bytes call for 0x%02X", name,
                  ep.checksum_at, ep.checksum, ep.right);
    return text;
}

// What is wrong with a capture that the companion will not serve, in words.
std::string Unusable(const vexohwio::CaptureReading &r, size_t size) {
    using vexohwio::Capture;
    using vexohwio::Unusable;
    // The cases that fill why go on to the stray entry point check at the end, which may put its
    // own sentence in front; kNone and kEmpty return at once and skip it. stray_anchor holds the
    // offset plus one, so that 0 can mean none: 0x11 stands for an entry point at 0x10.
    std::string why;
    switch (r.unusable) {
    case Unusable::kNone: return "";
    case Unusable::kEmpty: return "the file is empty";
    case Unusable::kUnknown:
        why = r.kind == Capture::kSysfsFolder
                  ? "a folder with smbios_entry_point and DMI, but no SMBIOS entry point in smbios_entry_point"
                  : "not a capture: no SMBIOS entry point at offset 0 (a dmidecode --dump-bin file), not a memory"
                    " image of at least 1 MiB, not a firmware-table service answer, not a structure table";
        break;
    case Unusable::kNoStructure:
        // The kinds are told apart because the user has to look in different places. An announced
        // length of 0 is asked first, since such an answer would otherwise be described as
        // starting with a broken structure.
        if (r.kind == Capture::kServiceBlob && r.table.announced == 0)
            why = "a firmware-table service answer whose table is empty (Length 0): it holds no structure";
        else if (r.kind == Capture::kServiceBlob)
            why = "a firmware-table service answer whose table does not start with a whole structure";
        else if (r.kind == Capture::kSysfsFolder)
            why = r.table.held ? "a Linux sysfs capture whose DMI does not start with a whole structure"
                               : "a Linux sysfs capture whose DMI is empty";
        else if (r.kind == Capture::kFlatImage)
            why = "a memory image whose entry point puts the table at " + Hex(r.table_at) +
                  ", where no whole structure starts";
        else
            why = r.table.held ? "a dmidecode --dump-bin file whose table at " + Hex(r.table_at) +
                                     " does not start with a whole structure"
                               : "a dmidecode --dump-bin file that holds its entry point and no table";
        break;
    case Unusable::kTableOutside:
        why = "an SMBIOS entry point at offset 0 that puts the table at " + Hex(r.table_at) +
              (r.table_at > size ? ", outside the file of " + std::to_string(size) + " bytes"
                                 : ", inside the entry point itself") +
              " (a dmidecode --dump-bin file holds it after the entry point, at 0x20; for the two files of"
              " /sys/firmware/dmi/tables give their folder)";
        break;
    case Unusable::kBadChecksum:
        why = std::string(r.kind == Capture::kSysfsFolder ? "a Linux sysfs capture whose smbios_entry_point"
                                                          : "a dmidecode --dump-bin file whose entry point") +
              " is not sound: its " + WrongChecksum(r.entry_point) + " (dmidecode finds no entry point in it)";
        break;
    case Unusable::kNoEntryPoint:
        why = "a memory image without a \"_DMI_\" entry point in its BIOS area (0xF0000 to 0xFFFFF), where"
              " QUORVIX.dll looks for one (a machine with only an SMBIOS 3 or UEFI entry point: capture it with"
              " dmidecode --dump-bin)";
        break;
    case Unusable::kTableBeyond:
        why = "a memory image whose entry point (at " + Hex(r.anchor_at) + ") puts the table of " +
              std::to_string(r.table.announced) + " bytes at " + Hex(r.table_at) + ", beyond the image's " +
              std::to_string(size) + " bytes";
        break;
    }
    // A stray entry point is the likelier cause: say it first.
    if (r.stray_anchor)
        why = "it holds an SMBIOS entry point at offset " + Hex(r.stray_anchor - 1) +
              ", as a part of a memory image does (a memory image holds at least the first 1 MiB); read as it"
              " stands, it is " + why;
    return why;
}

// Reads path as the replay companion does: "" and *out filled, or what is
// wrong with it.
std::string ReadImage(const std::string &path, const FileAccess &files, ImageTable *out) {
    *out = ImageTable{};
    // *out was reset above, so a return with a problem leaves an empty table and nothing from an
    // earlier read.
    switch (files.kind(path)) {
    case PathKind::kMissing: return "no such file or folder";
    case PathKind::kFolder: {
        // The separator comes from files, so the same code works with another FileAccess than the
        // Windows one. It is not doubled when the path already ends in it.
        const std::string folder = path.empty() || path.back() == files.separator ? path : path + files.separator;
        if (files.kind(folder + "smbios_entry_point") != PathKind::kFile || files.kind(folder + "DMI") != PathKind::kFile)
            return "a folder, and not a Linux sysfs capture (that holds the files smbios_entry_point and DMI)";
        std::vector<uint8_t> ep, dmi;
        if (!files.read(folder + "smbios_entry_point", &ep) || !files.read(folder + "DMI", &dmi))
            return "a Linux sysfs capture whose files cannot be read";
        // The capture reader takes 32-bit lengths. This test has to precede the casts, which would
        // otherwise shorten a larger size without notice.
        if (ep.size() > UINT32_MAX || dmi.size() > UINT32_MAX) return "a Linux sysfs capture too large to hold";
        const vexohwio::CaptureReading r = vexohwio::ReadSysfsCapture(
            ep.data(), static_cast<uint32_t>(ep.size()), dmi.data(), static_cast<uint32_t>(dmi.size()));
        // The size passed on is DMI's, the file that holds the table, not that of the entry point.
        if (r.unusable != vexohwio::Unusable::kNone) return Unusable(r, dmi.size());
        // Structures copies the bytes and strings it finds, so *out stays valid after ep and dmi
        // are gone.
        Served(r.table, out);
        out->maximum = r.maximum;
        out->cut_short = vexohwio::CutShort(r);
        out->announced_structures = r.announced_structures;
        return "";
    }
    case PathKind::kFile: break;
    }
    std::vector<uint8_t> bytes;
    if (!files.read(path, &bytes)) return "the file cannot be read";
    if (bytes.size() > UINT32_MAX) return "too large to hold";
    const vexohwio::CaptureReading r = vexohwio::ReadCaptureFile(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (r.unusable != vexohwio::Unusable::kNone) return Unusable(r, bytes.size());
    // A memory image keeps the reset values of maximum and cut_short, so ShortTableWarning has
    // nothing to say about it; a table that runs past the image is reported as kTableBeyond
    // instead.
    if (r.kind == vexohwio::Capture::kFlatImage) {
        FlatImage(r, out);
    } else {
        Served(r.table, out);
        out->maximum = r.maximum;
        out->cut_short = vexohwio::CutShort(r);
    }
    out->announced_structures = r.announced_structures;
    return "";
}

}  // namespace

std::string CheckImage(const std::string &path, const FileAccess &files) {
    ImageTable table;
    const std::string problem = ReadImage(path, files, &table);
    return problem.empty() ? "" : "--image " + path + ": " + problem;
}

bool ReadImageTable(const std::string &path, const FileAccess &files, ImageTable *out) {
    return ReadImage(path, files, out).empty();
}

std::string ReadImageOrSayWhy(const std::string &path, const FileAccess &files, ImageTable *out) {
    return ReadImage(path, files, out);
}

// Fills only what Served knows. maximum, cut_short and announced_structures stay as reset, so
// ShortTableWarning gives "" for a service answer. On false *out is empty.
bool ReadServiceTable(const std::vector<uint8_t> &answer, ImageTable *out) {
    *out = ImageTable{};
    vexohwio::CapturedTable table;
    if (answer.size() > UINT32_MAX ||
        !vexohwio::ReadServiceBlob(answer.data(), static_cast<uint32_t>(answer.size()), &table))
        return false;
    Served(table, out);
    return true;
}

std::string BeyondViewWarning(const ImageTable &table, const std::string &source) {
    if (table.beyond_bytes == 0) return "";
    return source + " holds " + std::to_string(table.beyond_bytes) + " table bytes (" +
           std::to_string(table.beyond_structures) + " whole structures) beyond the " +
           std::to_string(table.length) + " bytes (" + std::to_string(table.structures.size()) +
           " structures) that QUORVIX.dll was served: the BIOS area's \"_DMI_\" entry point describes at"
           " most 65,535 bytes, and the records stop there";
}

namespace {

// Rebuilds the delivered structures in the form Structures gives, so the two lists can be
// compared. They come out list by list rather than in table order, and a string the record has no
// text for becomes "".
std::vector<CapturedStructure> Delivered(const Inventory &inv) {
    std::vector<CapturedStructure> out;
    for (const auto &list : inv.structures)
        for (const StructureValue &v : list) {
            CapturedStructure s;
            s.type = v.type;
            s.handle = v.handle;
            s.formatted = v.formatted;
            for (const auto &text : v.strings) s.strings.push_back(text ? text->bytes : "");
            out.push_back(std::move(s));
        }
    return out;
}

// A library before code 0x100: the "_DMI_" entry point it delivered.
std::string EntryPointNotImage(const ImageTable &image, const Inventory &inv) {
    // Relies on inv.entry_point being set. ImageNotUsed makes sure of it: without library
    // information, it gets this far only when the entry point is there.
    const Record &ep = *inv.entry_point;
    // In a "_DMI_" entry point the table length is the 16-bit field at offset 6 and the number of
    // structures the one at offset 12. These two numbers are all that is compared here, not the
    // structures themselves.
    const uint32_t length = ReadLE(ep.raw, 6, 2), structures = ReadLE(ep.raw, 12, 2);
    if (length == image.length && structures == image.entry_structures) return "";
    return " was not used: the entry point QUORVIX.dll read through VEXOHWIO.DLL (" + std::to_string(length) +
           " bytes, " + std::to_string(structures) + " structures) is not the capture's (" +
           std::to_string(image.length) + " bytes, " + std::to_string(image.entry_structures) + " structures)";
}

}  // namespace

// Returns "" when the records match the capture, otherwise the rest of a sentence whose subject
// the caller supplies, hence the leading space. The tests run from the general to the particular:
// was the BIOS area the source, was a table read, is it this table.
std::string ImageNotUsed(const ImageTable &image, const Inventory &inv, bool sees_62) {
    const bool bios_area = inv.library ? inv.library->source == VEXO_SOURCE_BIOS_AREA : inv.entry_point.has_value();
    if (!bios_area) {
        if (sees_62)
            return " was not used: this program sees Windows 6.2 (Windows 8 to 11 without a compatibility"
                   " manifest), so QUORVIX.dll read the firmware table instead";
        return inv.library ? " was not used: QUORVIX.dll read the firmware table instead"
                           : " was not used: QUORVIX.dll did not read the BIOS area through VEXOHWIO.DLL";
    }
    if (!inv.library) return EntryPointNotImage(image, inv);
    const LibraryInfo &info = *inv.library;
    // An empty capture is let through: no table read is then the expected outcome, and the
    // comparison below settles it with zero bytes and two empty lists.
    if (info.status != VEXO_STATUS_TABLE_READ && image.length != 0) {
        // TableStatusName can give no name for a status, which is why the message has a general
        // wording to fall back on.
        const char *why = TableStatusName(info.status);
        return std::string(" was not used: QUORVIX.dll read no table through VEXOHWIO.DLL (") +
               (why ? why : "no table was read") + ")";
    }
    // Both are copies, so sorting leaves inv and image in their own order. Sorted, the lists are
    // equal only if each structure occurs equally often in both, duplicates included. The length
    // is compared as well, because bytes after the last whole structure show in neither list.
    std::vector<CapturedStructure> delivered = Delivered(inv), expected = image.structures;
    std::sort(delivered.begin(), delivered.end());
    std::sort(expected.begin(), expected.end());
    if (info.table_length != image.length || delivered != expected)
        return " was not used: the table QUORVIX.dll read through VEXOHWIO.DLL (" +
               std::to_string(info.table_length) + " bytes, " + std::to_string(delivered.size()) +
               " structures) is not the capture's (" + std::to_string(image.length) + " bytes, " +
               std::to_string(expected.size()) +
               " structures): the VEXOHWIO.DLL beside QUORVIX.dll is not the replay build";
    return "";
}

// With maximum set, the announced size is only an upper limit, so holding less proves nothing and
// the message points to the structure the table breaks off in. Otherwise the announced size is
// exact and the message can say how much of it is there, such as 3000 of 4000 bytes.
std::string ShortTableWarning(const ImageTable &image) {
    if (!image.cut_short) return "";
    if (image.maximum)
        return "the capture is cut short: its table ends inside a structure after " + std::to_string(image.held) +
               " bytes (its entry point allows up to " + std::to_string(image.announced) +
               "), and the records stop where it ends";
    return "the capture is cut short: it holds " + std::to_string(image.held) + " of the " +
           std::to_string(image.announced) +
           " table bytes it announces, and the records stop where it ends";
}

}  // namespace inventory
