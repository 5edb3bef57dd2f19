#!/usr/bin/env bash
# Rewrites the inventory tool's expected text files (tools/inventory/expected/)
# from what the tool built in build/windows-x86 prints under Wine, for a
# change that is meant to alter the report.  Review the result with
# `git diff tools/inventory/expected/` before committing it: every changed
# line must be one the change was meant to make.
#
# Usage: scripts/update-expected.sh   (after building the windows-x86 and
#        windows-x86-tests presets; the second unpacks the firmware images)
set -euo pipefail
cd "$(dirname "$0")/.."
fixtures=build/windows-x86-tests/fixtures/firmware
if [ ! -f build/windows-x86/QUORVIX.dll ] || [ ! -d "$fixtures" ]; then
  echo "build the windows-x86 and windows-x86-tests presets first" >&2
  exit 1
fi
work=build/windows-x86-tests/update-expected
python3 tools/inventory/tests/inventory_e2e.py --source "$PWD" --shipped "$PWD/build/windows-x86" \
  --work "$PWD/$work" --fixtures "$PWD/$fixtures" update_expected
status=0
cmake/wine-run.sh "$PWD/$work/wine-prefix" --stop || status=$?
git --no-pager diff --stat -- tools/inventory/expected/
exit "$status"
