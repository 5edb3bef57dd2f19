/* A host as a Windows developer builds it from the package alone: the
 * header, an import library and the DLLs beside the program.  It counts the
 * records of each query code, following the links, and prints one line:
 *
 *     entry 1 total 418 types 1 1 1 ... (codes 2 to 17)
 *
 * It uses no C runtime, so that the same source builds with MinGW and for
 * the Visual C++ ABI with its own entry point and nothing but kernel32. */
#include "quorvix.h"

__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *data, unsigned long size,
                                              unsigned long *written, void *overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int status);

static char line[256];
static unsigned used;

static void put_text(const char *s) {
    while (*s && used < sizeof line - 1) line[used++] = *s++;
}

static void put_number(uint32_t v) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    while (n && used < sizeof line - 1) line[used++] = digits[--n];
}

/* The first record of a code, then the chain of its links. */
#define COUNT_CHAIN(code, Record)                                              \
    do {                                                                       \
        Record r;                                                              \
        const Record *p;                                                       \
        r.Link = 0;                                                            \
        if (VEXOIoControl(code, 0, 0, &r, sizeof r, &got) && got == sizeof r) { \
            counts[code] = 1;                                                  \
            for (p = r.Link; p; p = p->Link) ++counts[code];                   \
        }                                                                      \
    } while (0)

static int run(void) {
    uint32_t counts[18];
    uint32_t got = 0, total = 0, entry;
    unsigned long written = 0;
    EntryPointRecord ep;
    ProcessorRecord first, second;
    int code;

    for (code = 0; code < 18; ++code) counts[code] = 0;
    entry = VEXOIoControl(VEXO_QUERY_ENTRY_POINT, 0, 0, &ep, sizeof ep, &got) != 0;

    COUNT_CHAIN(VEXO_QUERY_BIOS, BiosRecord);
    COUNT_CHAIN(VEXO_QUERY_SYSTEM, SystemRecord);
    COUNT_CHAIN(VEXO_QUERY_BASEBOARD, BaseboardRecord);
    COUNT_CHAIN(VEXO_QUERY_CHASSIS, ChassisRecord);
    COUNT_CHAIN(VEXO_QUERY_MEMORY_CONTROLLER, MemoryControllerRecord);
    COUNT_CHAIN(VEXO_QUERY_MEMORY_MODULE, MemoryModuleRecord);
    COUNT_CHAIN(VEXO_QUERY_CACHE, CacheRecord);
    COUNT_CHAIN(VEXO_QUERY_PORT_CONNECTOR, PortConnectorRecord);
    COUNT_CHAIN(VEXO_QUERY_SYSTEM_SLOT, SystemSlotRecord);
    COUNT_CHAIN(VEXO_QUERY_ONBOARD_DEVICES, OnboardDevicesRecord);
    COUNT_CHAIN(VEXO_QUERY_OEM_STRINGS, OemStringsRecord);
    COUNT_CHAIN(VEXO_QUERY_CONFIG_OPTIONS, ConfigOptionsRecord);
    COUNT_CHAIN(VEXO_QUERY_BIOS_LANGUAGE, BiosLanguageRecord);
    COUNT_CHAIN(VEXO_QUERY_GROUP_ASSOCIATIONS, GroupAssociationsRecord);
    COUNT_CHAIN(VEXO_QUERY_EVENT_LOG, EventLogRecord);

    /* Processors: the second record goes into the buffer named by Link, and
     * the chain goes on from its link. */
    first.Link = &second;
    second.Type = 0;
    if (VEXOIoControl(VEXO_QUERY_PROCESSOR, 0, 0, &first, sizeof first, &got) && got == sizeof first) {
        const ProcessorRecord *p;
        counts[VEXO_QUERY_PROCESSOR] = 1;
        for (p = second.Type == 4 ? &second : 0; p; p = p->Link) ++counts[VEXO_QUERY_PROCESSOR];
    }

    put_text("entry ");
    put_number(entry);
    for (code = 2; code < 18; ++code) total += counts[code];
    put_text(" total ");
    put_number(total);
    put_text(" types");
    for (code = 2; code < 18; ++code) {
        put_text(" ");
        put_number(counts[code]);
    }
    put_text("\n");
    WriteFile(GetStdHandle((unsigned long)-11), line, used, &written, 0);
    return total ? 0 : 3;
}

#if defined(_MSC_VER)
/* No C runtime: the program starts here (lld-link /entry:mainCRTStartup). */
void __cdecl mainCRTStartup(void) { ExitProcess((unsigned)run()); }
#else
int main(void) { return run(); }
#endif
