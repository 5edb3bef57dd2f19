#!/bin/sh
# Runs a 32-bit Windows program under Wine in the build tree's own prefix.
# Usage: wine-run.sh PREFIX PROGRAM [ARGS...]
# The first caller creates the prefix; one wineserver serves the whole run.
# The server is started with its standard streams on /dev/null, so that a
# caller that captures our output (ctest) does not wait for the server.
set -e
prefix=$1; shift
export WINEPREFIX="$prefix"
export WINEARCH=win32
: "${WINEDEBUG:=-all}"; export WINEDEBUG
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    wineboot -i </dev/null >/dev/null 2>&1 || true
  fi
  wineserver -p 600 </dev/null >/dev/null 2>&1 || true
) 9>"$prefix.lock"
exec wine "$@"
