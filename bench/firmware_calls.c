/* The least a DLL can do to load the firmware table as QUORVIX.dll does:
   at its load, GetVersionExA, then GetSystemFirmwareTable looked up at run
   time and called with a 256-byte heap block, and once more with a block of
   the size asked for when that is too small; the block is kept until a
   dynamic unload.  No decoding.  The benchmark's yardstick for the cost of
   a load. */
#include <windows.h>

typedef UINT(WINAPI *FirmwareTableFn)(DWORD, DWORD, PVOID, DWORD);

static BYTE *g_table;

static void Fetch(void) {
    OSVERSIONINFOEXA v;
    HMODULE kernel;
    FirmwareTableFn fn;
    UINT size = 256, written;
    ZeroMemory(&v, sizeof v);
    v.dwOSVersionInfoSize = sizeof v;
    GetVersionExA((OSVERSIONINFOA *)&v);
    kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel) return;
    fn = (FirmwareTableFn)(void (*)(void))GetProcAddress(kernel, "GetSystemFirmwareTable");
    if (!fn) return;
    g_table = (BYTE *)HeapAlloc(GetProcessHeap(), 0, size);
    if (!g_table) return;
    written = fn(0x52534D42, 0, g_table, size);
    if (written > size) {
        HeapFree(GetProcessHeap(), 0, g_table);
        size = written;
        g_table = (BYTE *)HeapAlloc(GetProcessHeap(), 0, size);
        if (g_table) fn(0x52534D42, 0, g_table, size);
    }
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)module;
    if (reason == DLL_PROCESS_ATTACH) Fetch();
    if (reason == DLL_PROCESS_DETACH && !reserved && g_table) {
        HeapFree(GetProcessHeap(), 0, g_table);
        g_table = NULL;
    }
    return TRUE;
}
