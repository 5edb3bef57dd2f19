#!/bin/sh
# Builds what the benchmark needs and runs it at both widths in one go: the
# native release builds (linux-x86-release, linux-x64-release) and the
# shipping cross builds (windows-x86 under Wine, windows-x64 under wine64).
# A Windows build also measures LoadLibrary of its QUORVIX.dll through the
# replay companion (where that width has one) and, as a program that sees
# Windows 8, on the firmware-table path against a C DLL of the same width
# with the same calls.  Standard output is one JSON line per measurement
# (the median of repeated runs) and one per goal, each tagged with its
# variant; build output goes to standard error.
#
# Usage: bench/run.sh [--quick] [--runs N]
#   --quick   few runs, for a check that everything works (figures are rough)
#   --runs N  base number of repetitions (default 11; small tables get more)
# QUORVIX_BENCH_WIDTHS="x86 x64" (the default) picks the widths to run.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
widths=${QUORVIX_BENCH_WIDTHS:-x86 x64}

for width in $widths; do
    for preset in "linux-$width-release" "windows-$width"; do
        cmake --preset "$preset" >&2
        cmake --build --preset "$preset" --target quorvix_bench >&2
    done
done

for width in $widths; do
    "build/linux-$width-release/bench/quorvix_bench" --fixtures "$root/fixtures" "$@"
done

# Wine maps drive Z: to /.  The benchmark has a prefix of its own, a 64-bit
# one that runs both widths (the 32-bit programs in WoW64), and one server
# for the run (cmake/wine-run.sh), stopped at the end.
wine_run=cmake/wine-run.sh
prefix="$root/build/bench-wine-prefix"
for width in $widths; do
    bench="build/windows-$width/bench"
    WINEDEBUG=-all sh "$wine_run" "$prefix" "$bench/quorvix_bench.exe" --fixtures "Z:$root/fixtures" "$@"
    # The firmware-table load: a copy of the program under a name that Wine
    # tells it is Windows 8, against the C DLL of its width with the same
    # calls.
    cp "$bench/quorvix_bench.exe" "$bench/quorvix_bench62-$width.exe"
    WINEDEBUG=-all sh "$wine_run" "$prefix" reg add "HKCU\\Software\\Wine\\AppDefaults\\quorvix_bench62-$width.exe" \
        /v Version /d win8 /f >/dev/null 2>&1
    WINEDEBUG=-all sh "$wine_run" "$prefix" "$bench/quorvix_bench62-$width.exe" --load-firmware "$@"
done
sh "$wine_run" "$prefix" --stop
