/* A DLL of one export and one import, linked like the shipped ones, for the
 * cases in which the checks of what ships must fire (cmake/pe-check-cases.cmake):
 * each case links it with one fault. */
__declspec(dllimport) unsigned long __stdcall GetCurrentThreadId(void);
int __stdcall DllMain(void *module, unsigned long reason, void *reserved) {
    (void)module; (void)reason; (void)reserved;
    return 1;
}
/* A call that is not the last thing it does: a frame at both widths. */
__declspec(dllexport) int VEXOIoControl(void) { return (int)GetCurrentThreadId() + 1; }
#ifdef QUORVIX_FIXTURE_SECOND_EXPORT
__declspec(dllexport) int VexoSecond(void) { return 2; }
#endif
