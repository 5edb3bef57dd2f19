// DllMain: the load does all the work; the unload gives back the BIOS-area
// mapping and the companion library, and at FreeLibrary everything else.
#include <windows.h>

#include "lifecycle/sequence.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            return quorvix::AttachSequence() ? TRUE : FALSE;
        case DLL_PROCESS_DETACH:
            quorvix::DetachSequence(reserved ? quorvix::Unload::kProcessExit : quorvix::Unload::kDynamic);
            return TRUE;
        default:
            return TRUE;
    }
}
