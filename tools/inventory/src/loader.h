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

// For --image: "" when the replay companion is in the process's reach: the
// VEXOHWIO.DLL beside the tool is the replay build (its version resource
// says so), or ..\replay\VEXOHWIO.DLL (the unpacked package) is and has
// been loaded by its full path, where QUORVIX.dll finds it loaded; else why
// not, naming the paths.
std::string LoadReplayCompanion();

// LoadLibrary of QUORVIX.dll beside the executable, VEXOIoControl resolved.
// The library stays loaded until the process ends.
LoadResult LoadQuorvix();

}  // namespace inventory
