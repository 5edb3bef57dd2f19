// Names of the library's own codes in its LibraryInfoRecord (code 0x100):
// where it read the table, and whether it read one.  These are the words
// the tool shows for them everywhere.
#pragma once

#include <cstdint>

namespace inventory {

const char *TableSourceName(uint8_t code);   // VexoTableSource; nullptr for another code
const char *TableStatusName(uint8_t code);   // VexoTableStatus; nullptr for another code

}  // namespace inventory
