// The least work a decode of a table can do, for the benchmark to measure
// the decoder against: what the table format makes unavoidable, done
// through the library's own primitives where they exist.
#pragma once

#include <cstdint>

#include "decode/bytes.h"

namespace bench {

// One pass over the table: NextStructure finds each structure's end; for
// each structure of types 0 to 15, AllocateBlock gives the record (its size
// from the field list) and the handle or string array the decoder would
// make, and a processor structure clears the 255 slots; for every
// structure the string-set is scanned once into the slots, and
// AllocateFromArena gives its typed record of kDetailRecords where its
// type has one, its StructureRecord and that record's string array.  No field is
// copied, no record is linked.  The blocks are chained into the decode
// state; ResetDecodeState frees them.  Returns the number of structures of
// types 0 to 15 met.
uint32_t LimitWalk(const quorvix::TableView &table);

}  // namespace bench
