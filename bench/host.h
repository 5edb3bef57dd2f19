// What the benchmark needs from the system it runs on: a clock, threads,
// whole processes (native) and library loading (Windows).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

uint64_t NowNs();
unsigned CoreCount();
const char *VariantName();

// Starts n threads that wait for one signal, releases them together and
// joins them; fn(args[i]) runs on thread i.  Returns the nanoseconds from
// the release to the last join.
uint64_t RunThreads(unsigned n, void (*fn)(void *), void *const *args);

// Runs argv[0] with argv as its arguments, its output on the null device,
// and returns the nanoseconds from start to exit, or 0 when it did not
// start or exited with a failure.  Native builds only (0 elsewhere).
uint64_t RunProcessNs(const std::vector<std::string> &argv);

// The folder of the running program, with a trailing separator.
std::string ProgramFolder();

// Windows only: sets the environment variable for this process and for the
// C runtime's copy; LoadLibraryA + FreeLibrary of path, returning the time
// of the pair in nanoseconds, or 0 when the load failed.
bool SetEnv(const char *name, const std::string &value);
uint64_t LoadFreeNs(const std::string &path);
// Windows only: loads the library at path, asks VEXOIoControl for code with
// an output of size bytes, unloads it; the query's result, or -1.
int QueryThroughLibrary(const std::string &path, uint32_t code, uint32_t size);

}  // namespace bench
