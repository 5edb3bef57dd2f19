// Internal aids: nothing in the library calls them, and they are not
// exported.  Diagnostic tools and tests link them.
#pragma once

#include <cstdint>

namespace quorvix {

// Prints a fresh copy of the firmware table, structure by structure, as
// hexadecimal and characters.  Always returns 0.
int32_t DumpStructureTable();
// The BIOS-area walk's count of structures of type (0 to 15); 0 otherwise.
int32_t GetStructureCount(int32_t type);
// Releases the entry-point record and the first record of each list of
// codes 2 to 17, and every typed record of kDetailRecords and every
// StructureRecord with their string arrays, then forgets them, so later
// queries answer 0 and a second release does nothing.
void ReleaseRecords();

void ResetAidsState();

}  // namespace quorvix
