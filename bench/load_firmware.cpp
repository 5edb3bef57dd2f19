/*
 * Times loading and freeing QUORVIX.dll against two C DLLs and reports the medians, one goal and
 * one ratio. All three are loaded through LoadFreeNs from the program's own folder. The result is
 * 0 once everything is reported and 1 when the measurement was skipped.
 */
#include "load_firmware.h"

#include <string>
#include <vector>

#include "host.h"
#include "output.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace bench {

int MeasureFirmwareLoad(unsigned runs) {
#ifdef _WIN32
    OSVERSIONINFOA v;
    v.dwOSVersionInfoSize = sizeof v;
    // Only a program that is shown version 6.2 is measured; under any other version the run is
    // skipped, not reported with figures from a different load path.
    if (!GetVersionExA(&v) || v.dwMajorVersion != 6 || v.dwMinorVersion != 2) {
        Line("load_firmware").Str("skipped", "the program does not see Windows 6.2");
        return 1;
    }
    const std::string folder = ProgramFolder();
    const char *names[3] = {"QUORVIX.dll", "firmware_calls.dll", "firmware_calls_bare.dll"};
    std::vector<uint64_t> times[3];
    for (unsigned r = 0; r < runs + 20; ++r) {  // 20 rounds to warm the loader
        // Taking the DLLs in turn spreads any drift of the machine over all three.
        for (int k = 0; k < 3; ++k) {
            const uint64_t ns = LoadFreeNs(folder + names[k]);
            if (!ns) {
                Line("load_firmware").Str("dll", names[k]).Str("skipped", "LoadLibrary failed");
                return 1;
            }
            if (r >= 20) times[k].push_back(ns);
        }
    }
    for (int k = 0; k < 3; ++k)
        Line("load_firmware").Str("dll", names[k]).Num("runs", runs).Num("median_ns", static_cast<double>(Median(times[k])));
    const double ours = static_cast<double>(Median(times[0]));
    Goal("load_firmware_over_c", ours / static_cast<double>(Median(times[1])), "<=", 1.1,
         "QUORVIX.dll vs a C DLL with the same calls");
    // Not a goal: against the C DLL without the C runtime's start-up code,
    // as QUORVIX.dll is linked, the cost of the library's own work alone.
    Line("load_firmware_ratio").Str("against", names[2]).Num("ratio", ours / static_cast<double>(Median(times[2])));
    return 0;
#else
    (void)runs;
    Line("load_firmware").Str("skipped", "Windows only");
    return 1;
#endif
}

}  // namespace bench
