/* The part of <windows.h> that examples/walk.c uses, for building it for the
 * Visual C++ ABI here, where there is no Windows SDK. */
#ifndef QUORVIX_TEST_WINDOWS_H
#define QUORVIX_TEST_WINDOWS_H
typedef struct HINSTANCE__ *HMODULE;
typedef int(__stdcall *FARPROC)(void);
__declspec(dllimport) HMODULE __stdcall LoadLibraryA(const char *name);
__declspec(dllimport) FARPROC __stdcall GetProcAddress(HMODULE module, const char *name);
__declspec(dllimport) int __stdcall FreeLibrary(HMODULE module);
__declspec(dllimport) unsigned long __stdcall GetLastError(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int status);
#endif
