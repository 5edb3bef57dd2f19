// Captures as people hand them over, made from the fixtures at test time:
// the awkward ones that a reader of captures must either replay right or
// refuse in words.  Each is the bytes of one file (a sysfs folder: its
// two files).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvix::test {

// The table of a dmidecode dump fixture (from its entry point's address,
// its announced or maximum length).
std::vector<uint8_t> DumpTable(const std::vector<uint8_t> &dump);

// Asus-UX307LA's table alone, its BIOS Starting Address Segment set to
// 0000h as the SMBIOS standard prescribes on UEFI machines: bytes 4 to 7
// then read as 513, a Length that fits in what follows.
std::vector<uint8_t> UefiBareTable();

// Bytes [from, from + n) of a file (an unpacked firmware image).
std::vector<uint8_t> ImageBytes(const std::string &path, uint32_t from, uint32_t n);

// `cat smbios_entry_point DMI`: a dump fixture's entry point (its own
// length, not the dump's 0x20) with the physical table address that Linux
// shows, then the table.
std::vector<uint8_t> EntryPointThenTable(const std::vector<uint8_t> &dump, uint32_t physical);

// The sysfs entry point of a dump fixture: its own length, the table at
// physical; an "_SM3_" one with its maximum set to maximum (0: as it is).
std::vector<uint8_t> SysfsEntryPoint(const std::vector<uint8_t> &dump, uint32_t physical, uint32_t maximum = 0);

// A dump fixture with its table moved to offset (the entry point says so).
std::vector<uint8_t> DumpWithTableAt(const std::vector<uint8_t> &dump, uint32_t offset);

// An "_SM3_" dump (table at 0x20) of table, its maximum as given.
std::vector<uint8_t> Smbios3Dump(const std::vector<uint8_t> &table, uint32_t maximum, uint8_t major = 3,
                                 uint8_t minor = 0);

// The T480's table grown past 65,535 bytes with copies of its first port
// connector (type 8) structure under new handles, before its end-of-table
// structure; total_bytes long at least.
std::vector<uint8_t> LargeTable(uint32_t total_bytes);

}  // namespace quorvix::test
