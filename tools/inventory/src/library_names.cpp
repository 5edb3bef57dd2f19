#include "library_names.h"

#include "names.h"
#include "quorvix.h"

namespace inventory {
namespace {

const char *const kSources[] = {"firmware-table service", "BIOS area"};  // from VEXO_SOURCE_FIRMWARE_TABLE

// Why there is a table, or none: one text per VexoTableStatus, in order.
const char *const kStatuses[] = {"a table was read",
                                 "the companion could not map the BIOS area",
                                 "no entry point was found in the BIOS area",
                                 "the companion could not map the table",
                                 "the firmware-table service gave no table",
                                 "no memory for the table's buffer"};
static_assert(sizeof kStatuses / sizeof kStatuses[0] == VEXO_STATUS_NO_TABLE_MEMORY + 1,
              "one text for each VexoTableStatus");

}  // namespace

const char *TableSourceName(uint8_t code) { return FromRange(kSources, VEXO_SOURCE_FIRMWARE_TABLE, code); }
const char *TableStatusName(uint8_t code) { return FromRange(kStatuses, VEXO_STATUS_TABLE_READ, code); }

}  // namespace inventory
