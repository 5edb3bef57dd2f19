/* A VEXOHWIO.DLL of the other width than the tests' own: built with the
   other width's compiler, it has the companion's two exports, and a
   process of this width cannot load it (ERROR_BAD_EXE_FORMAT), as when the
   companion of the other package lies beside the program. */
#include <stdint.h>

__declspec(dllexport) uintptr_t VXHW_NT_MapMemory(uint32_t physical, uint32_t length) {
    (void)physical;
    (void)length;
    return 0;
}

__declspec(dllexport) uint32_t VXHW_NT_UnMapMemory(uintptr_t address) {
    (void)address;
    return 0;
}
