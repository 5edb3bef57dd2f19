#!/usr/bin/env bash
# The main job: builds what ships and shows this machine's inventory as
# QUORVIX.dll delivers it, under Wine.  Arguments go to the inventory tool
# (--help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset windows-x86 >/dev/null
cmake --build --preset windows-x86 -j "$(nproc)" >/dev/null
if [ -x tools/inventory/run-inventory.sh ]; then
  exec tools/inventory/run-inventory.sh build/windows-x86 "$@"
fi
i686-w64-mingw32-objdump -p build/windows-x86/QUORVIX.dll | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p'
