// A text form of record lists that does not depend on where the records
// live: string references become their strings, links become "next" or
// "end", handle and string arrays become their contents.  Two processes (or
// the DLL and the decoding core) that hold the same records print the same
// text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvix::e2e {

constexpr unsigned kTypes = 16;

// Record size of structure type t (0 to 15), as the public header lays it out.
uint32_t RecordBytes(unsigned type);
// Offset of the link of a record of type t.
uint32_t LinkAt(unsigned type);

// The records of one list, in order.
using List = std::vector<const uint8_t *>;

// first, then the records its links lead to (at most 100,000).
List FollowLinks(unsigned type, const uint8_t *first);

// One line per record.  Every link must lead to the record after it (or be
// 0 for the last); a link that does not says so in the text.
std::string DescribeList(unsigned type, const List &records);

// The 15-byte entry-point record with its table address left out.
std::string DescribeEntryPoint(const uint8_t *record);

std::string Hex(const uint8_t *p, size_t n);

// The 15-byte "_DMI_" entry point a companion presents for a table of at
// most 65,535 bytes placed at table_address: its length and its whole
// structures (quorvix::NextStructure's rule), the BCD revision given, and
// its checksum made right.
std::vector<uint8_t> PresentedEntryPoint(const std::vector<uint8_t> &table, uint32_t table_address,
                                         uint8_t bcd_revision);

// The record, byte for byte, as it would look in the other list: every
// link and array address taken from `theirs` (the record at the same place
// in the other list, already checked to hold the same text), every other
// byte from `ours`.  Used to compare answers byte for byte.
std::vector<uint8_t> WithAddressesOf(unsigned type, const uint8_t *ours, const uint8_t *theirs);

}  // namespace quorvix::e2e
