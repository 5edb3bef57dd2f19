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
// the attach with false; what was decoded before stays.
bool AttachSequence();
// DLL_PROCESS_DETACH.
bool DetachSequence();

// Frees everything the load built and returns the library to the state of
// a fresh load.  Used by tests, fuzzers and benchmarks only.
void ResetLibraryState();

}  // namespace quorvix
