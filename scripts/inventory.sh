#!/usr/bin/env bash
# The main job: builds what ships and shows this machine's inventory as
# QUORVIX.dll delivers it, under Wine.  Arguments go to the inventory tool
# (--help lists them).
#
# Which machine it shows:
#   1. this one's own table, replayed from /sys/firmware/dmi/tables when it
#      is readable (as root on most Linux machines);
#   2. otherwise what Wine's firmware-table service reports, built from
#      /sys/class/dmi/id;
#   3. and when that table holds no strings (no /sys/class/dmi/id), a
#      captured machine from fixtures/, with a line saying so and a banner
#      naming it.
# With --image, --dump-bin, --help or --version the tool runs as asked.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset windows-x86 >/dev/null
cmake --build --preset windows-x86 -j "$(nproc)" >/dev/null
run=tools/inventory/run-inventory.sh
build=build/windows-x86
captured=fixtures/public/u-root/Lenovo-ThinkPad-T480.bin
captured_name="a Lenovo ThinkPad T480 (SMBIOS 3.0), from u-root's test data"

# The run's wineserver goes when the job ends: one stays 900 seconds after
# its last program otherwise.
trap '"$run" "$build" --stop-server' EXIT

for arg in "$@"; do
  case "$arg" in
    --image|--image=*|--dump-bin|--dump-bin=*|--help|-h|--version) "$run" "$build" "$@"; exit ;;
  esac
done

# QUORVIX_DMI_TABLES: another folder of the same two files (to try this out).
tables=${QUORVIX_DMI_TABLES:-/sys/firmware/dmi/tables}
if [ -r "$tables/smbios_entry_point" ] && [ -r "$tables/DMI" ]; then
  # A copy, so that Wine reads two plain files.
  copy=$(mktemp -d)
  trap 'rm -rf "$copy"; "$run" "$build" --stop-server' EXIT
  cp "$tables/smbios_entry_point" "$tables/DMI" "$copy/"
  echo "This machine's SMBIOS table, replayed from $tables:" >&2
  "$run" "$build" --image "$copy" "$@"
  exit
fi

# Whether Wine's table holds any string, from one run: the structures of
# types 0 to 3 (no entry point, whose anchor is text too) in JSON, searched
# for a string that is not empty.
if "$run" "$build" --json -t 0,1,2,3 2>/dev/null | python3 -c '
import json, sys
def strings(v):
    if isinstance(v, dict):
        if v.get("latin1"): return True
        return any(strings(x) for x in v.values())
    return isinstance(v, list) and any(strings(x) for x in v)
sys.exit(0 if strings(json.load(sys.stdin)) else 1)'; then
  "$run" "$build" "$@"
  exit
fi
echo "No SMBIOS data to show here: $tables is not readable and Wine's firmware table" \
     "(from /sys/class/dmi/id) holds no strings, so this shows a captured machine instead." >&2
printf '==== Captured machine: %s\n==== File: %s\n' "$captured_name" "$captured" >&2
"$run" "$build" --image "$captured" "$@"
