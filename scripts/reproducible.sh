#!/usr/bin/env bash
# Same commit, same bytes: builds the release package a second time from a
# copy of this tree in a folder under /dev/shm (another path, another file
# system, a later time) and compares it with build/windows-x86's byte for
# byte: the zip, the symbols zip and their .sha256 files.  The second build
# runs in another time zone (Asia/Kolkata, UTC+5:30), so that a time
# written in local time differs.  The copy is a
# clone of HEAD with this tree's uncommitted changes laid over it, so the
# commit's time is the same in both.  Usage: scripts/reproducible.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
first=$PWD/build/windows-x86
version=$(sed -n 's/^project(quorvix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
files=("QUORVIX-$version-win32.zip" "QUORVIX-$version-win32.zip.sha256"
       "QUORVIX-$version-win32-symbols.zip" "QUORVIX-$version-win32-symbols.zip.sha256")
for f in "${files[@]}"; do
  [ -f "$first/$f" ] || { echo "reproducible: $first/$f is missing: build the package first" >&2; exit 1; }
done

work=$(mktemp -d /dev/shm/quorvix-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT
git clone -q --shared --no-checkout . "$work/src"
git -C "$work/src" checkout -q --detach "$(git rev-parse HEAD)"
git ls-files -z -m -o --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$work/src"
git ls-files -z -d | (cd "$work/src" && xargs -0 -r rm -f)

second=$work/src/build/windows-x86
(cd "$work/src" && export TZ=Asia/Kolkata && cmake --preset windows-x86 >/dev/null &&
   cmake --build --preset windows-x86 -j "$jobs" >/dev/null &&
   cmake --build --preset windows-x86 --target package >/dev/null)

status=0
for f in "${files[@]}"; do
  if cmp -s "$first/$f" "$second/$f"; then
    echo "reproducible: $f: the same bytes"
  else
    echo "reproducible: $f differs between $first and $second" >&2
    status=1
    case "$f" in
      *.zip) python3 - "$first/$f" "$second/$f" >&2 <<'PY'
import sys, zipfile
a, b = (zipfile.ZipFile(p) for p in sys.argv[1:3])
ia = {i.filename: (i.CRC, i.date_time, i.external_attr) for i in a.infolist()}
ib = {i.filename: (i.CRC, i.date_time, i.external_attr) for i in b.infolist()}
print("  entries in order:", "same" if a.namelist() == b.namelist() else "different")
for name in sorted(set(ia) | set(ib)):
    if ia.get(name) != ib.get(name):
        print(f"  {name}: (CRC, time, attributes) {ia.get(name)} / {ib.get(name)}")
PY
      ;;
    esac
  fi
done
[ -z "${QUORVIX_KEEP_REPRODUCIBLE:-}" ] || { trap - EXIT; echo "reproducible: kept $work"; }
exit $status
