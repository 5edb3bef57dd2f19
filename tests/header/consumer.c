/* A plain C host of the public header, built as C99 and linked with the
 * import library; the layouts it sees must be the library's. */
#include <stdio.h>
#include <string.h>

#include "quorvix.h"

int print_system(void) {
    SystemRecord rec;
    uint32_t got = 0;
    memset(&rec, 0, sizeof rec);
    if (!VEXOIoControl(VEXO_QUERY_SYSTEM, 0, 0, &rec, sizeof rec, &got)) return 0;
    printf("%s %s\n", rec.Manufacturer ? rec.Manufacturer : "", rec.ProductName ? rec.ProductName : "");
    return rec.Link != 0;
}

/* The layouts as this host sees them, at the width it is built for. */
#if VEXO_POINTER_SIZE == 8
typedef char check_processor[sizeof(ProcessorRecord) == 55 ? 1 : -1];
typedef char check_link[offsetof(ProcessorRecord, Link) == 47 ? 1 : -1];
#else
typedef char check_processor[sizeof(ProcessorRecord) == 39 ? 1 : -1];
typedef char check_link[offsetof(ProcessorRecord, Link) == 35 ? 1 : -1];
#endif
