// A text form of record lists that does not depend on where the records
// live: string references become their strings, links become "next" or
// "end", handle and string arrays become their contents.  Two processes (or
// the DLL and the decoding core) that hold the same records print the same
// text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode/record_fields.h"
#include "quorvix.h"

namespace quorvix::e2e {

// Every record's shape (its size and which of its bytes are addresses)
// comes from its field list in decode/record_fields.h.
constexpr unsigned kTypes = kTypeRecordCount;

// Record size of structure type t (0 to 15), as the public header lays it out.
uint32_t RecordBytes(unsigned type);
// Offset of the link of a record of type t.
uint32_t LinkAt(unsigned type);

// Writes p as the link of rec, a record of type t.
void PutLink(uint8_t *rec, unsigned type, const void *p);

// The records of one list, in order.
using List = std::vector<const uint8_t *>;

// first, then the records its links lead to (at most 100,000).
List FollowLinks(unsigned type, const uint8_t *first);

// One line per record.  Every link must lead to the record after it (or be
// 0 for the last); a link that does not says so in the text.
std::string DescribeList(unsigned type, const List &records);

// The lists asked for by code beyond the type records: one per typed
// record of kDetailRecords, in its order, then the StructureRecords of
// types 0 to 255.
constexpr unsigned kCodeLists = kDetailRecordCount + kStructureTypeCount;
uint32_t ListCode(unsigned i);          // query code of code list i
uint32_t ListRecordBytes(unsigned i);
List FollowListLinks(unsigned i, const uint8_t *first);
// Like DescribeList; a StructureRecord's Formatted area as its bytes.
std::string DescribeCodeList(unsigned i, const List &records);

// LibraryInfoRecord with its table address left out.
std::string DescribeLibraryInfo(const uint8_t *record);

// The 15 bytes of a "_DMI_" entry point with its table address left out.
std::string DescribeEntryPoint(const uint8_t *record);

// Code 1's record as the 15 bytes of the "_DMI_" entry point it was made
// from (its table address 0), and the record made from such bytes with the
// given table address; the record's text is DescribeEntryPoint's.
std::vector<uint8_t> EntryPointBytes(const EntryPointRecord &record);
EntryPointRecord EntryPointRecordOf(const std::vector<uint8_t> &raw, const uint8_t *table);
std::string DescribeEntryPointRecord(const EntryPointRecord &record);

std::string Hex(const uint8_t *p, size_t n);

// ---- the same at either width -----------------------------------------
// Every answer of a library (through its VEXOIoControl) field by field,
// after the field lists: each field by name, integers and bytes as their
// bytes, a string as its text, a link as "next" or "end" (or WRONG-LINK),
// an array or area as what it holds, a table address as the table's bytes.
// A 32-bit and a 64-bit library that hold the same records print the same
// text, though no record has the same bytes at both widths.
using QueryFn = int(VEXO_CDECL *)(uint32_t code, const void *in, uint32_t in_size, void *out, uint32_t out_size,
                                  uint32_t *returned);
std::string DescribeAnswersByField(QueryFn query);

// The record, byte for byte, as it would look in the other list: every
// link and array address taken from `theirs` (the record at the same place
// in the other list, already checked to hold the same text), every other
// byte from `ours`.  Used to compare answers byte for byte.
std::vector<uint8_t> WithAddressesOf(unsigned type, const uint8_t *ours, const uint8_t *theirs);

}  // namespace quorvix::e2e
