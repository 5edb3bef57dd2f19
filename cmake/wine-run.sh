#!/bin/sh
# Runs a Windows program under Wine in the build tree's own prefix.
# Usage: wine-run.sh PREFIX PROGRAM [ARGS...]
#        wine-run.sh PREFIX --stop      stops PREFIX's wineserver, if any
#
# The first caller creates the prefix and brings up one wineserver (and
# Wine's services) for the whole run, all with their standard streams on
# /dev/null: a server or service started by a program whose output is
# captured (ctest, $(...)) would keep that pipe open, and the caller would
# wait for it until the server exits.  The server stays 900 seconds after
# its last client (wineserver reads the delay only when it is written
# together with the flag, "-p900"; "-p 900" would keep it for good), and
# the caller that ends the run stops it with --stop.
#
# Every prefix is a 64-bit one: it runs the 64-bit programs, and the 32-bit
# ones in WoW64 (with wine64 installed, Debian's wineserver wrapper serves
# every prefix with the 64-bit server anyway).  A 32-bit prefix left by an
# older run cannot take 64-bit programs; it is made again.
#
# A server is known by its prefix: wineserver works in a folder named
# server-DEV-INODE after the prefix's device and inode, which no other
# prefix's server has.
set -e
prefix=$1; shift
export WINEPREFIX="$prefix"
export WINEARCH=win64
: "${WINEDEBUG:=-all}"; export WINEDEBUG
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# The pid of the wineserver of this prefix, or nothing.
prefix_server() {
  [ -d "$prefix" ] || return 0
  # shellcheck disable=SC2046
  folder=$(printf 'server-%x-%x' $(stat -L -c '%d %i' "$prefix"))
  for pid in $(pgrep wineserver 2>/dev/null || true); do
    case "$(readlink "/proc/$pid/cwd" 2>/dev/null || true)" in
      */"$folder") echo "$pid"; return 0 ;;
    esac
  done
}

if [ "${1:-}" = --stop ]; then
  [ -n "$(prefix_server)" ] && wineserver -k >/dev/null 2>&1 || true
  rm -f "$prefix.server"
  exit 0
fi

mkdir -p "$prefix"
(
  flock 9
  if [ -z "$(prefix_server)" ]; then
    if grep -q '^#arch=win32' "$prefix/system.reg" 2>/dev/null; then
      find "$prefix" -mindepth 1 -delete
    fi
    # The server first, so that it is the one wineboot and every later
    # program use, with the delay given here.
    wineserver -p900 </dev/null >/dev/null 2>&1 9>&- || true
    if [ ! -f "$prefix/system.reg" ]; then
      WINEDEBUG=-all wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
    fi
    # Start the services now, on /dev/null, rather than inside the caller.
    WINEDEBUG=-all wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
    prefix_server > "$prefix.server" || true
  fi
) 9>"$prefix.lock"
exec wine "$@"
