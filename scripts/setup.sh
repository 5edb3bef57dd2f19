#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, where missing.
# Runs apt-get as root (through sudo when not root).  Fails loudly.
set -euo pipefail
# Everything it says goes to standard error: the caller's standard output
# stays its own (scripts/inventory.sh --json > out.json on a fresh machine).
exec 1>&2

packages=(
  cmake ninja-build git python3           # build
  g++-mingw-w64-i686                      # cross compilers for the DLLs and tools
  g++-mingw-w64-x86-64-win32              # the same for x64: what ships (win32 threads)
  g++-mingw-w64-x86-64-posix              # and the x64 test programs (posix threads)
  wine wine32:i386                        # runs the 32-bit Windows programs
  wine64                                  # runs the 64-bit ones
  clang g++-multilib libclang-rt-14-dev   # native -m32 build, sanitizers, libFuzzer
  llvm-14                                 # coverage reports of the fuzzers; llvm-dlltool for QUORVIX.lib
  lld-14                                  # lld-link: the package test's Visual C++ ABI host
  googletest                              # GoogleTest sources, built with our compilers
  nlohmann-json3-dev libcli11-dev         # the inventory tool's JSON and flags
  dmidecode                               # the independent decoder the tests compare with
  python3-jsonschema                      # validates the tool's JSON against docs/inventory.schema.json
  gzip util-linux procps                  # unpacking fixtures, flock, pgrep
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q "${missing[@]}"
