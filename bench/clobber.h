// A compiler barrier for results nothing reads.
#pragma once

namespace bench {

// The optimiser must not drop stores into p's memory (a copy's destination,
// the limit's slot array) just because the program never reads them back.
inline void Clobber(void *p) { asm volatile("" : : "r"(p) : "memory"); }

}  // namespace bench
