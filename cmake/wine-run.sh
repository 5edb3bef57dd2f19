#!/bin/sh
# Runs a 32-bit Windows program under Wine in the build tree's own prefix.
# Usage: wine-run.sh PREFIX PROGRAM [ARGS...]
#
# The first caller creates the prefix and brings up one wineserver (and
# Wine's services) for the whole run, all with their standard streams on
# /dev/null: a server or service started by a program whose output is
# captured (ctest, $(...)) would keep that pipe open, and the caller would
# wait for it until the server exits.
set -e
prefix=$1; shift
export WINEPREFIX="$prefix"
export WINEARCH=win32
: "${WINEDEBUG:=-all}"; export WINEDEBUG
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  pid=$(cat "$prefix.server" 2>/dev/null || true)
  if [ -z "$pid" ] || ! grep -qs wineserver "/proc/$pid/cmdline"; then
    if [ ! -f "$prefix/system.reg" ]; then
      WINEDEBUG=-all wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
    fi
    wineserver -p 900 </dev/null >/dev/null 2>&1 9>&- || true
    # Start the services now, on /dev/null, rather than inside the caller.
    WINEDEBUG=-all wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
    pgrep -n -x wineserver32 > "$prefix.server" 2>/dev/null ||
      pgrep -n wineserver > "$prefix.server" 2>/dev/null || true
  fi
) 9>"$prefix.lock"
exec wine "$@"
