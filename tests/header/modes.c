/* Compiled, not run: the public header in every language mode and on every
 * compiler that hosts use (C89 to C11, C++98 and later, MinGW-w64, clang,
 * Visual C++ 2008 and later).  It includes nothing but the header, so the
 * Visual C++ 2008 case, whose include path holds only <stddef.h>, fails if
 * the header wants anything more. */
#ifdef QUORVIX_HAVE_STDINT_TYPES
/* A host with a <stdint.h> of its own for old Visual C++. */
typedef unsigned char uint8_t;
typedef unsigned short uint16_t;
#ifdef MODES_UINT32_IS_LONG
typedef unsigned long uint32_t;
#else
typedef unsigned int uint32_t;
#endif
#endif

#include "quorvix.h"

#ifdef VEXO_ASSERT
#error "quorvix.h leaks its VEXO_ASSERT macro"
#endif

#ifdef MODES_UNNECESSARY_PACKED
/* The header quiets -Wpacked for its own records only: the host's warning
 * still holds after it. */
struct __attribute__((packed)) modes_aligned { unsigned int a; };
#endif

/* The fixed-size types the layouts are made of, in every mode. */
typedef char check_uint8[sizeof(uint8_t) == 1 && (uint8_t)-1 > 0 ? 1 : -1];
typedef char check_uint16[sizeof(uint16_t) == 2 && (uint16_t)-1 > 0 ? 1 : -1];
typedef char check_uint32[sizeof(uint32_t) == 4 && (uint32_t)-1 > 0 ? 1 : -1];
typedef char check_version[sizeof(QUORVIX_VERSION) > 5 && QUORVIX_VERSION_MAJOR >= 1 ? 1 : -1];

/* What a host writes: a query, a link followed, a field read. */
int count_processors(void) {
    ProcessorRecord first, second;
    const ProcessorRecord *p;
    uint32_t got = 0;
    int n = 0;
    first.Link = &second;
    second.Type = 0;
    if (!VEXOIoControl(VEXO_QUERY_PROCESSOR, 0, 0, &first, sizeof first, &got)) return 0;
    n = 1;
    for (p = second.Type == 4 ? &second : 0; p; p = p->Link) ++n;
    return n;
}
