// --image FILE: what is wrong with a capture, checked before the library
// loads, with the replay companion's own rule for what a capture is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace inventory {

enum class PathKind { kMissing, kFile, kFolder };

struct FileAccess {
    std::function<PathKind(const std::string &path)> kind;
    // The whole file; false when it cannot be read.
    std::function<bool(const std::string &path, std::vector<uint8_t> *bytes)> read;
    char separator = '\\';
};

// "" when the replay companion can serve path; else the message, naming it.
std::string CheckImage(const std::string &path, const FileAccess &files);

// The table the replay companion serves from a capture, as the tool reads
// it with the companion's own capture readers (companion/captures.h): what
// QUORVIX.dll must have read when it used the image.
struct CapturedStructure {
    uint8_t type = 0;
    uint16_t handle = 0;
    std::vector<uint8_t> formatted;
    std::vector<std::string> strings;

    bool operator<(const CapturedStructure &o) const;
    bool operator==(const CapturedStructure &o) const;
};

struct ImageTable {
    uint32_t held = 0, announced = 0;  // table bytes the capture holds, and its entry point's length
    bool maximum = false;              // announced is an "_SM3_" maximum
    bool cut_short = false;            // the records stop before the table's end (companion/captures.h)
    uint32_t length = 0;               // the bytes the library reads
    uint16_t entry_structures = 0;     // the count in the "_DMI_" entry point the library finds
    uint16_t announced_structures = 0; // the count in the capture's own entry point; 0: none
    std::vector<CapturedStructure> structures;  // the whole structures in them, in table order
    // What lies past the 65,535 bytes a "_DMI_" entry point can describe:
    // whole structures and their bytes, which the library is not served.
    uint32_t beyond_bytes = 0, beyond_structures = 0;
};

// false when path is no capture the companion serves (CheckImage says why).
bool ReadImageTable(const std::string &path, const FileAccess &files, ImageTable *out);
// The same, with what is wrong in words ("" when it is served).
std::string ReadImageOrSayWhy(const std::string &path, const FileAccess &files, ImageTable *out);

// The warning for a table longer than the BIOS-area view serves (what of
// it the library was not given); "" when the whole table was served.
// source names the table ("the capture", "the firmware table").
std::string BeyondViewWarning(const ImageTable &table, const std::string &source);

// The firmware-table service's answer read as the system companion serves
// it through the BIOS area; false when it holds no table.
bool ReadServiceTable(const std::vector<uint8_t> &answer, ImageTable *out);

struct Inventory;

// "" when what QUORVIX.dll delivered (code 0x100's source, status and table
// length, and every StructureRecord; from a library without code 0x100, the
// entry point's table length and structure count) is the image's table;
// else what follows
// the image's path in the message: the library read another source
// (sees_62: the firmware table because the program sees Windows 6.2), found
// no table, or read a table that is not the image's.
std::string ImageNotUsed(const ImageTable &image, const Inventory &inv, bool sees_62);

// The warning for a capture whose records stop before the end of its table
// (it holds less than an exact length announces, or ends inside a
// structure under an "_SM3_" maximum); "" for a whole one.
std::string ShortTableWarning(const ImageTable &image);

}  // namespace inventory
