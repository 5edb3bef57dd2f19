#!/bin/sh
# Builds what the benchmark needs and runs it twice in one go: the native
# 32-bit release build (linux-x86-release) and the shipping cross build
# (windows-x86) under Wine, which also measures LoadLibrary of QUORVIX.dll
# through the replay companion and, as a program that sees Windows 8, on the
# firmware-table path against a C DLL with the same calls.  Standard output is one JSON line per
# measurement (the median of repeated runs) and one per goal; build output
# goes to standard error.
#
# Usage: bench/run.sh [--quick] [--runs N]
#   --quick   few runs, for a check that everything works (figures are rough)
#   --runs N  base number of repetitions (default 11; small tables get more)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

for preset in linux-x86-release windows-x86; do
    cmake --preset "$preset" >&2
    cmake --build --preset "$preset" --target quorvix_bench >&2
done

build/linux-x86-release/bench/quorvix_bench --fixtures "$root/fixtures" "$@"

# Wine maps drive Z: to /; a prefix of the benchmark's own, and one server
# for the run (cmake/wine-run.sh), stopped at the end.
prefix="$root/build/windows-x86/bench/wine-prefix"
WINEDEBUG=-all cmake/wine-run.sh "$prefix" build/windows-x86/bench/quorvix_bench.exe \
    --fixtures "Z:$root/fixtures" "$@"
# The firmware-table load: a copy of the program under a name that Wine
# tells it is Windows 8, against the C DLL with the same calls.
cp build/windows-x86/bench/quorvix_bench.exe build/windows-x86/bench/quorvix_bench62.exe
WINEDEBUG=-all cmake/wine-run.sh "$prefix" reg add 'HKCU\Software\Wine\AppDefaults\quorvix_bench62.exe' \
    /v Version /d win8 /f >/dev/null 2>&1
WINEDEBUG=-all cmake/wine-run.sh "$prefix" build/windows-x86/bench/quorvix_bench62.exe --load-firmware "$@"
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
