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
run() { echo "+ $*"; "$@"; }

# Every Wine prefix of the run has its server's pid beside it (PREFIX.server,
# written by cmake/wine-run.sh): each server is stopped by its own prefix.
cleanup() {
  find build -name '*.server' -type f 2>/dev/null | while read -r pid_file; do
    cmake/wine-run.sh "$PWD/${pid_file%.server}" --stop || true
  done
}
trap cleanup EXIT

# The x64 presets so far: QUORVIX.dll with its checks, its test programs
# under wine64, and the native 64-bit build of the library's tests and
# fuzzers.  Each x64 preset follows its x86 one: the cross-width tests of
# the x64 builds run the x86 builds' programs.
for preset in windows-x86 windows-x86-tests linux-x86 windows-x64 windows-x64-tests linux-x64; do
  run cmake --preset "$preset" >/dev/null
  run cmake --build --preset "$preset" -j "$jobs"
done
# The release zip, which the windows-x86 tests unpack and use.
run cmake --build --preset windows-x86 --target package
# The same commit, built again in another folder on another file system,
# gives the same zips byte for byte.
run scripts/reproducible.sh "$jobs"

run ctest --preset windows-x86
run ctest --preset windows-x86-tests -j "$jobs"
run ctest --preset linux-x86 -j "$jobs"
run ctest --preset windows-x64
run ctest --preset windows-x64-tests -j "$jobs"
run ctest --preset linux-x64 -j "$jobs"
echo "all tests passed"
