// A VEXOHWIO.DLL that lacks VXHW_NT_UnMapMemory: QUORVIX.dll must refuse it.
#include <cstdint>

extern "C" uintptr_t __cdecl VXHW_NT_MapMemory(uint32_t, uint32_t) { return 0; }
