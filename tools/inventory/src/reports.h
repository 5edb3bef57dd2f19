// The three outputs of the inventory tool.
#pragma once

#include <ostream>

#include "inventory.h"

namespace inventory {

// Readable report grouped by structure type, field names after the SMBIOS
// standard.  It shows no addresses, so the same table gives the same report
// in every process.
void WriteTextReport(const Inventory &inv, std::ostream &out);

// One JSON document (docs/inventory-json.md).  Never throws.
void WriteJsonReport(const Inventory &inv, std::ostream &out);

// Each record's bytes exactly as delivered, in hex.
void WriteRawReport(const Inventory &inv, std::ostream &out);

}  // namespace inventory
