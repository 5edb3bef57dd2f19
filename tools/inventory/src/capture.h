// --dump-bin: the firmware-table service's answer (RawSMBIOSData: four
// version bytes, a 32-bit table length, the table) turned into the file
// dmidecode --dump-bin writes: an entry point at offset 0, the table at 0x20.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace inventory {

constexpr uint32_t kDumpTableOffset = 0x20;

struct DumpFile {
    std::vector<uint8_t> bytes;    // empty when the answer cannot be used
    std::string error;             // why, when bytes is empty
    std::vector<std::string> notes;  // what was left out, for the user
    uint8_t major = 0, minor = 0;  // the SMBIOS version the entry point gives
    uint32_t structures = 0;       // whole structures in the table
    bool smbios3 = false;          // "_SM3_" entry point; else "_SM_"
};

// An SMBIOS 3 entry point when the answer's major version is 3 or above,
// else "_SM_" with the structure count and largest structure, counted with
// the one end-of-structure rule.  Bytes after the last whole structure are
// kept in an SMBIOS 3 dump (its entry point gives a maximum size) and cut
// from a "_SM_" dump (its count would not cover them).
DumpFile DumpFromServiceAnswer(const uint8_t *answer, uint32_t size);

// What --dump-bin needs of the system.
struct CaptureSystem {
    // The firmware-table service's answer; false and the reason when the
    // service is missing (32-bit Windows XP) or answers nothing.
    std::function<bool(std::vector<uint8_t> *answer, std::string *error)> read_table;
    std::function<bool(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error)> write;
};

// --dump-bin path: the exit status; what went wrong (naming the path) and
// any notes go to err, the summary of the file written to out.
int CaptureToFile(const std::string &path, const CaptureSystem &system, std::ostream &out, std::ostream &err);

}  // namespace inventory
