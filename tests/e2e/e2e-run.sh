#!/bin/sh
# Runs the end-to-end driver under Wine with its standard error in a file
# that the driver reads (QUORVIX_E2E_TRACE): the host processes it starts
# inherit that Unix stderr, and Wine's relay trace of their MessageBoxA
# calls lands there.  The driver's own messages are shown again on failure.
# Usage: e2e-run.sh WINE-RUN PREFIX PROGRAM [ARGS...]
set -u
runner=$1 prefix=$2; shift 2
trace=$(mktemp "${TMPDIR:-/tmp}/quorvix-e2e-trace.XXXXXX")
export QUORVIX_E2E_TRACE="$trace"
"$runner" "$prefix" "$@" 2>"$trace"
rc=$?
[ "$rc" -eq 0 ] || grep -av ':Call \|:Ret \|:trace:relay:\|:Starting thread' "$trace" >&2
rm -f "$trace"
exit "$rc"
