#!/usr/bin/env bash
# Same commit, same bytes: builds the release package of each preset given
# (windows-x86 when none is: the win32 zip; windows-x64: the win64 one) a
# second time from a copy of this tree in a folder under /dev/shm (another
# path, another file system, a later time) and compares it with
# build/PRESET's byte for byte: the zip, the symbols zip and their .sha256
# files.  The second build
# runs in another time zone (Asia/Kolkata, UTC+5:30), so that a time
# written in local time differs.  The copy is a
# clone of HEAD with this tree's uncommitted changes laid over it, so the
# commit's time is the same in both.
# Usage: scripts/reproducible.sh [JOBS [PRESET...]]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
[ $# -gt 0 ] && shift
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(windows-x86)
# The zip's name as the first build's CPack configuration gives it.
files_of() {
  local name
  name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "build/$1/CPackConfig.cmake" 2>/dev/null)
  [ -n "$name" ] || { echo "reproducible: build/$1 has no package configuration: build the package first" >&2; exit 1; }
  echo "$name.zip" "$name.zip.sha256" "$name-symbols.zip" "$name-symbols.zip.sha256"
}
for preset in "${presets[@]}"; do
  for f in $(files_of "$preset"); do
    [ -f "build/$preset/$f" ] || { echo "reproducible: build/$preset/$f is missing: build the package first" >&2; exit 1; }
  done
done

work=$(mktemp -d /dev/shm/quorvix-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT
git clone -q --shared --no-checkout . "$work/src"
git -C "$work/src" checkout -q --detach "$(git rev-parse HEAD)"
git ls-files -z -m -o --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$work/src"
git ls-files -z -d | (cd "$work/src" && xargs -0 -r rm -f)

status=0
for preset in "${presets[@]}"; do
first=$PWD/build/$preset
second=$work/src/build/$preset
(cd "$work/src" && export TZ=Asia/Kolkata && cmake --preset "$preset" >/dev/null &&
   cmake --build --preset "$preset" -j "$jobs" >/dev/null &&
   cmake --build --preset "$preset" --target package >/dev/null)

for f in $(files_of "$preset"); do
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
done
[ -z "${QUORVIX_KEEP_REPRODUCIBLE:-}" ] || { trap - EXIT; echo "reproducible: kept $work"; }
exit $status
