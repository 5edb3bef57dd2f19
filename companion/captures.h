// Readers of the capture formats: each finds the table in its bytes, the
// length its entry point or header announces and the SMBIOS version, and
// hands them to the one view builder (BuildTableView).  No Windows header.
#pragma once

#include <cstdint>

#include "capture_format.h"
#include "served_memory.h"

namespace vexohwio {

// An SMBIOS entry point ("_SM3_", "_SM_" or "_DMI_") of size bytes: the
// table length it announces and its version as BCD ("_SM3_"/"_SM_": the
// major and minor version bytes; "_DMI_": its BCD revision).  Bytes past
// size read as 0.  False when ep starts with none of the anchors.
bool ReadEntryPoint(const uint8_t *ep, uint32_t size, uint32_t *announced, uint8_t *bcd_revision);

// A dmidecode --dump-bin file: the entry point at offset 0, the table from
// 0x20 to the end of the file (held).  False when it is not a dump.
bool ReadDump(const uint8_t *file, uint32_t size, CapturedTable *out);

// A firmware-table service answer (RawSMBIOSData: major at byte 1, minor at
// 2, Length at 4, the table from 8) of which written bytes are present; the
// table held is the smaller of Length and what follows the header.  False
// under 8 bytes.
bool ReadServiceBlob(const uint8_t *answer, uint32_t written, CapturedTable *out);

// A bare structure table: all of it, of unknown version.
CapturedTable ReadBareTable(const uint8_t *table, uint32_t size);

// The table in a capture of kind kDump, kServiceBlob or kBareTable (its
// bytes stay the caller's); false for any other kind.
bool ReadCapturedTable(Capture kind, const uint8_t *bytes, uint32_t size, CapturedTable *out);

}  // namespace vexohwio
