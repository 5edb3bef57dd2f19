// Loading QUORVIX.dll from the tool's own folder (Windows only).
#pragma once

#include <string>

#include "reader.h"

namespace inventory {

struct LoadResult {
    bool loaded = false;
    std::string library_path;   // the QUORVIX.dll the tool asked for
    std::string error;          // why it did not load, in words
    LibraryAccess access;       // valid while loaded
};

// LoadLibrary of QUORVIX.dll beside the executable, VEXOIoControl resolved.
// The library stays loaded until the process ends.
LoadResult LoadQuorvix();

}  // namespace inventory
