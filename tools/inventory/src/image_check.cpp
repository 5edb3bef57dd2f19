#include "image_check.h"

#include <algorithm>
#include <cstring>

#include "capture_format.h"
#include "captures.h"
#include "inventory.h"
#include "quorvix.h"

namespace inventory {

std::string CheckImage(const std::string &path, const FileAccess &files) {
    const std::string named = "--image " + path + ": ";
    switch (files.kind(path)) {
    case PathKind::kMissing: return named + "no such file or folder";
    case PathKind::kFolder: {
        const std::string folder = path.empty() || path.back() == files.separator ? path : path + files.separator;
        if (files.kind(folder + "smbios_entry_point") == PathKind::kFile &&
            files.kind(folder + "DMI") == PathKind::kFile)
            return "";
        return named + "a folder, and not a Linux sysfs capture (that holds the files"
                       " smbios_entry_point and DMI)";
    }
    case PathKind::kFile: break;
    }
    std::vector<uint8_t> bytes;
    if (!files.read(path, &bytes)) return named + "the file cannot be read";
    if (bytes.empty()) return named + "the file is empty";
    if (bytes.size() > UINT32_MAX ||
        vexohwio::DetectCapture(bytes.data(), static_cast<uint32_t>(bytes.size())) ==
            vexohwio::Capture::kUnknown)
        return named + "not a capture: no SMBIOS entry point at offset 0 (a dmidecode --dump-bin file),"
                       " not a memory image of at least 1 MiB, not a firmware-table service answer,"
                       " not a structure table";
    return "";
}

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

// The whole structures of a table, each with its strings.
std::vector<CapturedStructure> Structures(const uint8_t *table, uint32_t length) {
    std::vector<CapturedStructure> out;
    const quorvix::TableView view{table, length};
    quorvix::StructureExtent e;
    for (uint32_t pos = 0; quorvix::NextStructure(view, pos, &e); pos = e.end) {
        CapturedStructure s;
        s.type = e.type;
        s.handle = quorvix::GetU16(table + e.pos + 2);
        s.formatted.assign(table + e.pos, table + e.pos + e.length);
        std::string text(reinterpret_cast<const char *>(table + e.pos + e.length), e.end - 2 - e.pos - e.length);
        for (size_t at = 0; !text.empty() && at <= text.size();) {
            const size_t nul = std::min(text.find('\0', at), text.size());
            s.strings.push_back(text.substr(at, nul - at));
            at = nul + 1;
        }
        out.push_back(std::move(s));
    }
    return out;
}

// A table as the companion's one view builder serves it: at most what the
// entry point announces, cut to what a "_DMI_" entry point can describe.
void Served(const vexohwio::CapturedTable &table, ImageTable *out) {
    out->held = table.held;
    out->announced = table.announced;
    const uint32_t length = std::min(table.held, table.announced);
    const vexohwio::LegacyTable cut = vexohwio::CutForLegacyEntryPoint(table.table, length);
    out->length = cut.length;
    out->entry_structures = cut.structures;
    out->structures = Structures(table.table, out->length);
}

// A flat memory image: the library's own search, the first "_DMI_" at a
// 16-byte step of the BIOS area, and the table where it says.
bool FlatImage(const std::vector<uint8_t> &image, ImageTable *out) {
    for (uint32_t off = 0; off + 16 <= vexohwio::kBiosAreaSize; off += 16) {
        const uint8_t *ep = image.data() + vexohwio::kBiosAreaBase + off;
        if (std::memcmp(ep, "_DMI_", 5) != 0) continue;
        const uint32_t length = quorvix::GetU16(ep + 6), address = quorvix::GetU32(ep + 8);
        const uint32_t present = address < image.size() ? static_cast<uint32_t>(image.size()) - address : 0;
        out->announced = length;
        out->held = std::min(length, present);
        out->length = out->held;
        out->entry_structures = quorvix::GetU16(ep + 12);
        if (out->held) out->structures = Structures(image.data() + address, out->held);
        return true;
    }
    return true;  // no entry point: the library finds no table either
}

}  // namespace

bool ReadImageTable(const std::string &path, const FileAccess &files, ImageTable *out) {
    *out = ImageTable{};
    std::vector<uint8_t> bytes;
    if (files.kind(path) == PathKind::kFolder) {
        const std::string folder = path.empty() || path.back() == files.separator ? path : path + files.separator;
        std::vector<uint8_t> table;
        uint32_t announced = 0;
        uint8_t bcd = 0;
        if (!files.read(folder + "smbios_entry_point", &bytes) || !files.read(folder + "DMI", &table) ||
            bytes.size() > UINT32_MAX || table.size() > UINT32_MAX ||
            !vexohwio::ReadEntryPoint(bytes.data(), static_cast<uint32_t>(bytes.size()), &announced, &bcd))
            return false;
        Served(vexohwio::CapturedTable{table.data(), static_cast<uint32_t>(table.size()), announced, bcd}, out);
        return true;
    }
    if (!files.read(path, &bytes) || bytes.empty() || bytes.size() > UINT32_MAX) return false;
    const auto size = static_cast<uint32_t>(bytes.size());
    const vexohwio::Capture kind = vexohwio::DetectCapture(bytes.data(), size);
    if (kind == vexohwio::Capture::kFlatImage) return FlatImage(bytes, out);
    vexohwio::CapturedTable table{nullptr, 0, 0, 0};
    if (!vexohwio::ReadCapturedTable(kind, bytes.data(), size, &table)) return false;
    Served(table, out);
    return true;
}

namespace {

const char *StatusText(uint8_t status) {
    switch (status) {
    case VEXO_STATUS_NO_BIOS_AREA: return "the companion could not map the BIOS area";
    case VEXO_STATUS_NO_ENTRY_POINT: return "no entry point was found in the BIOS area";
    case VEXO_STATUS_NO_TABLE_MAPPING: return "the companion could not map the table";
    case VEXO_STATUS_NO_TABLE_MEMORY: return "no memory for the table";
    default: return "no table was read";
    }
}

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
    const Record &ep = *inv.entry_point;
    const uint32_t length = ReadLE(ep.raw, 6, 2), structures = ReadLE(ep.raw, 12, 2);
    if (length == image.length && structures == image.entry_structures) return "";
    return " was not used: the entry point QUORVIX.dll read through VEXOHWIO.DLL (" + std::to_string(length) +
           " bytes, " + std::to_string(structures) + " structures) is not the capture's (" +
           std::to_string(image.length) + " bytes, " + std::to_string(image.entry_structures) + " structures)";
}

}  // namespace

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
    if (info.status != VEXO_STATUS_TABLE_READ && image.length != 0)
        return std::string(" was not used: QUORVIX.dll read no table through VEXOHWIO.DLL (") +
               StatusText(info.status) + ")";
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

std::string ShortTableWarning(const ImageTable &image) {
    if (image.held >= image.announced) return "";
    return "the capture is cut short: it holds " + std::to_string(image.held) + " of the " +
           std::to_string(image.announced) +
           " table bytes its entry point announces, and the records stop where it ends";
}

}  // namespace inventory
