// The cost of a load on the firmware-table path: LoadLibrary + FreeLibrary
// of QUORVIX.dll against a minimal C DLL that makes the same system calls
// at its load (bench/firmware_calls.c, built with and without the C
// runtime's start-up code), alternately in one process.  The
// program must see Windows 8 (6.2) for QUORVIX.dll to take that path.
#pragma once

namespace bench {

// Prints the two medians and the goal line; 0 when both loads worked.
int MeasureFirmwareLoad(unsigned runs);

}  // namespace bench
