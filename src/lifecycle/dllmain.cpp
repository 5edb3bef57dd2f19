// DllMain: the load does all the work; the unload gives back the BIOS-area
// mapping and the companion library.
#include <windows.h>

#include "lifecycle/sequence.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            return quorvix::AttachSequence() ? TRUE : FALSE;
        case DLL_PROCESS_DETACH:
            quorvix::DetachSequence();
            return TRUE;
        default:
            return TRUE;
    }
}
