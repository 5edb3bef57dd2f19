// The attach and detach sequences, apart from DllMain so that they build
// and are tested without a Windows header.
#pragma once

namespace quorvix {

enum class OsClass { kOther, kNt62 };
extern OsClass g_os_class;

// Sets g_os_class from GetVersionExA (the 156-byte record, then the
// 148-byte one).  Returns false when both calls fail.
bool ClassifyOsVersion();

// DLL_PROCESS_ATTACH: false makes the load fail.  An exhausted heap ends
// the attach with false; what was decoded before stays until the detach
// that follows.
bool AttachSequence();

// How the library leaves the process: FreeLibrary (DllMain's lpReserved is
// null) or process exit.
enum class Unload { kDynamic, kProcessExit };
// DLL_PROCESS_DETACH: unmaps the BIOS area and unloads the companion.  A
// dynamic unload, and the detach of a failed attach, also unmap the table
// (before the companion goes) and free every record, array and buffer the
// load built; process exit frees nothing and keeps the table mapped.
bool DetachSequence(Unload unload);

// Frees everything the load built and returns the library to the state of
// a fresh load.
void ResetLibraryState();

}  // namespace quorvix
