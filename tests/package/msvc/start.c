/* The program entry that the C runtime's start-up code would give a
 * Visual C++ ABI program: main, then the streams flushed and the exit. */
#include <stdio.h>
#include <windows.h>

int main(void);

void __cdecl mainCRTStartup(void) {
    int status = main();
    _flushall();
    ExitProcess((unsigned)status);
}
