#!/usr/bin/env bash
# Builds every preset and the release zip, and runs all the tests: the
# release built a second time gives the same bytes, the shipped DLLs'
# checks, the header in every language mode, the package as a user meets
# it, the GoogleTest programs under Wine, the native sanitizer build, and a
# bounded run of each fuzzer.  Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=${QUORVIX_JOBS:-$(nproc)}   # QUORVIX_JOBS: fewer on a shared machine
# Each step says how long it took, so that a slow run shows where its time
# went.
run() {
  local start=$SECONDS
  echo "+ $*"
  "$@"
  echo "+ $((SECONDS - start)) s: $*"
}

# Every Wine prefix of the run has its server's pid beside it (PREFIX.server,
# written by cmake/wine-run.sh): each server is stopped by its own prefix.
cleanup() {
  find build -name '*.server' -type f 2>/dev/null | while read -r pid_file; do
    cmake/wine-run.sh "$PWD/${pid_file%.server}" --stop || true
  done
}
trap cleanup EXIT

# Both widths: what ships with its checks and zip, the test programs under
# Wine (wine64 for x64), and the native build of the library's tests and
# fuzzers.  Each x64 preset follows its x86 one: the cross-width tests of
# the x64 builds run the x86 builds' programs.
for preset in windows-x86 windows-x86-tests linux-x86 windows-x64 windows-x64-tests linux-x64; do
  run cmake --preset "$preset" >/dev/null
  run cmake --build --preset "$preset" -j "$jobs"
done
# The release zips of both widths, which each preset's tests unpack and use.
run cmake --build --preset windows-x86 --target package
run cmake --build --preset windows-x64 --target package
# The same commit, built again in another folder on another file system,
# gives the same zips byte for byte, at each width.
run scripts/reproducible.sh "$jobs" windows-x86 windows-x64

# Each fuzz target fuzzes half its usual time (QUORVIX_FUZZ_SECONDS, 60 s)
# at each native width: 60 s in one run, as before the second width, and
# the whole corpus replayed at both.  On two cores the fuzzers' fixed time
# was a fifth of the run.
fuzz_seconds=${QUORVIX_TEST_FUZZ_SECONDS:-30}
for preset in linux-x86 linux-x64; do
  run cmake --preset "$preset" -DQUORVIX_FUZZ_SECONDS="$fuzz_seconds" >/dev/null
done

# Every case writes only where it alone writes (the header checks' objects,
# the package tests' work folders after the zip they wait for), and the
# Wine callers share a prefix through cmake/wine-run.sh's lock, so the
# checks of what ships run in parallel too.
run ctest --preset windows-x86 -j "$jobs"
run ctest --preset windows-x86-tests -j "$jobs"
run ctest --preset linux-x86 -j "$jobs"
run ctest --preset windows-x64 -j "$jobs"
run ctest --preset windows-x64-tests -j "$jobs"
run ctest --preset linux-x64 -j "$jobs"
echo "$SECONDS s in all"
echo "all tests passed"
