/* The part of <stdio.h> that examples/walk.c uses (msvcrt.dll's printf),
 * for building it for the Visual C++ ABI without a Windows SDK. */
#ifndef QUORVIX_TEST_STDIO_H
#define QUORVIX_TEST_STDIO_H
__declspec(dllimport) int __cdecl printf(const char *format, ...);
__declspec(dllimport) int __cdecl _flushall(void);
#endif
