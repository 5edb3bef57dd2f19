#!/bin/sh
# Runs quorvix-inventory.exe under Wine from a folder that holds it beside
# QUORVIX.dll and a VEXOHWIO.DLL, all taken from one windows-x86 or windows-x64
# build (a 64-bit one runs in a win64 prefix through cmake/wine-run.sh).
#
# Usage: run-inventory.sh BUILD_DIR [TOOL OPTIONS...]
#        run-inventory.sh BUILD_DIR --stop-server   ends the prefix's wineserver
#   BUILD_DIR  the build folder (build/windows-x86 or build/windows-x64)
#   options    passed to the tool (--help lists them); a Unix path given to
#              --image or --dump-bin is passed as Wine's Z: path
#
# Which table the tool sees:
#   - by default, this machine's, as Wine's firmware-table service reports
#     it: the tool runs as Windows 8 (NT 6.2), so QUORVIX.dll asks that
#     service, and VEXOHWIO.DLL is the system companion (--dump-bin too);
#   - with --image FILE (or VEXOHWIO_IMAGE=FILE), a captured machine's: the
#     tool runs as Windows 7, so QUORVIX.dll reads the BIOS area through the
#     replay companion, which serves FILE.
# The Wine prefix lives in BUILD_DIR/inventory-wine-prefix.
set -eu
if [ $# -lt 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR [TOOL OPTIONS...]" >&2
  exit 1
fi
build=$(cd "$1" && pwd); shift
here=$(cd "$(dirname "$0")" && pwd)
runner="$here/../../cmake/wine-run.sh"
prefix="$build/inventory-wine-prefix"
if [ "${1:-}" = --stop-server ]; then
  exec "$runner" "$prefix" --stop
fi

# Wine sees the Unix file system as drive Z:.
wine_path() {
  case "$1" in
    [A-Za-z]:*) printf '%s' "$1" ;;
    /*) printf 'Z:%s' "$1" ;;
    *) printf 'Z:%s/%s' "$(pwd)" "$1" ;;
  esac
}

flavour=system version=win8
if [ -n "${VEXOHWIO_IMAGE:-}" ]; then
  flavour=replay version=win7
  VEXOHWIO_IMAGE=$(wine_path "$VEXOHWIO_IMAGE"); export VEXOHWIO_IMAGE
fi
# The options again, with Wine paths for --image and --dump-bin.
n=$#
while [ "$n" -gt 0 ]; do
  arg=$1; shift; n=$((n - 1))
  case "$arg" in
    --image=*) flavour=replay version=win7; arg="--image=$(wine_path "${arg#--image=}")" ;;
    --dump-bin=*) arg="--dump-bin=$(wine_path "${arg#--dump-bin=}")" ;;
    --image|--dump-bin)
      [ "$arg" = --image ] && flavour=replay version=win7
      if [ "$n" -gt 0 ]; then
        set -- "$@" "$arg"; arg=$(wine_path "$1"); shift; n=$((n - 1))
      fi ;;
  esac
  set -- "$@" "$arg"
done

folder="$build/inventory-run/$flavour"
mkdir -p "$folder"
for f in "$build/QUORVIX.dll" "$build/companion/$flavour/VEXOHWIO.DLL" \
         "$build/tools/inventory/quorvix-inventory.exe"; do
  [ -f "$f" ] || { echo "$0: $f is missing: build its preset (windows-x86 or windows-x64) first" >&2; exit 1; }
  cp -p "$f" "$folder/"
done

# Each folder's copy of the tool is its own executable name to Wine, so the
# version setting applies to it alone.
exe="quorvix-inventory-$flavour.exe"
cp -p "$folder/quorvix-inventory.exe" "$folder/$exe"
"$runner" "$prefix" reg add "HKCU\\Software\\Wine\\AppDefaults\\$exe" /v Version /d "$version" /f \
  >/dev/null 2>&1
exec "$runner" "$prefix" "$folder/$exe" "$@"
