#!/bin/sh
# The 32-bit and the 64-bit native builds describe every fixture's records
# field by field (describe_fixtures.cpp): the two texts are equal, and
# each describes records of every fixture through both sources.
# Usage: widths_test.sh DESCRIBE-X86 DESCRIBE-X64 WORK_DIR
set -eu
x86=$1 x64=$2 work=$3
mkdir -p "$work"
fail() { echo "FAILED: $*"; exit 1; }
[ -x "$x86" ] || fail "no 32-bit build of the describer at $x86: build the linux-x86 preset first"
"$x86" > "$work/x86.txt" || fail "the 32-bit describer exited $?"
"$x64" > "$work/x64.txt" || fail "the 64-bit describer exited $?"
fixtures=$(grep -c '^fixture ' "$work/x64.txt" || true)
records=$(grep -c '^code ' "$work/x64.txt" || true)
[ "$fixtures" -ge 20 ] && [ "$records" -ge 1000 ] || fail "only $fixtures loads and $records records described"
if grep -q 'LOW-ADDRESS\|WRONG-LINK\|UNEXPECTED\|attach failed' "$work/x64.txt"; then
  fail "$(grep -m3 'LOW-ADDRESS\|WRONG-LINK\|UNEXPECTED\|attach failed' "$work/x64.txt" | cut -c1-300)"
fi
if ! cmp -s "$work/x86.txt" "$work/x64.txt"; then
  diff "$work/x86.txt" "$work/x64.txt" | head -20 | cut -c1-400
  fail "the two widths' records differ (diff above; the texts are in $work)"
fi
echo "widths: $fixtures loads, $records records, the same at x86 and x64"
