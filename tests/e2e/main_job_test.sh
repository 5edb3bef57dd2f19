#!/bin/sh
# The main job's first run: scripts/setup.sh keeps standard output free of
# apt's words, and cmake/wine-run.sh's wineserver stays 900 seconds, is
# known by its own prefix and goes with --stop, leaving another prefix's
# server running.
# Usage: main_job_test.sh SOURCE_DIR WORK_DIR
set -eu
source=$1
work=$2
rm -rf "$work"
mkdir -p "$work/bin"
fail() { echo "FAILED: $*"; exit 1; }

# ---- setup.sh on a machine that lacks a package ----------------------------
# Stand-ins: every package missing, i386 known, apt-get talking on stdout as
# it does.
for tool in dpkg-query:'exit 1' dpkg:'echo i386' id:'echo 0' \
            apt-get:'echo "Reading package lists... Done"; echo "Setting up $*"'; do
  name=${tool%%:*}
  printf '#!/bin/sh\n%s\n' "${tool#*:}" > "$work/bin/$name"
  chmod +x "$work/bin/$name"
done
PATH="$work/bin:$PATH" sh -c "\"$source/scripts/setup.sh\"" > "$work/setup.out" 2> "$work/setup.err" ||
  fail "setup.sh exited $?"
[ ! -s "$work/setup.out" ] || fail "setup.sh wrote to standard output: $(head -3 "$work/setup.out")"
grep -q 'Setting up' "$work/setup.err" || fail "apt-get's output is not on standard error"

# ---- wine-run.sh's server --------------------------------------------------
server_of() {   # the wineserver working in PREFIX's server folder
  folder=$(printf 'server-%x-%x' $(stat -L -c '%d %i' "$1"))
  for pid in $(pgrep wineserver || true); do
    case "$(readlink "/proc/$pid/cwd" 2>/dev/null || true)" in */"$folder") echo "$pid"; return ;; esac
  done
}
run="$source/cmake/wine-run.sh"
# A 32-bit prefix of an older run is made again as a 64-bit one.
mkdir -p "$work/one"
printf 'WINE REGISTRY Version 2\n#arch=win32\n' > "$work/one/system.reg"
"$run" "$work/one" cmd.exe /c exit </dev/null >/dev/null 2>&1
"$run" "$work/two" cmd.exe /c exit </dev/null >/dev/null 2>&1
one=$(server_of "$work/one")
two=$(server_of "$work/two")
[ -n "$one" ] && [ -n "$two" ] && [ "$one" != "$two" ] || fail "servers: one '$one', two '$two'"
[ "$(cat "$work/one.server")" = "$one" ] || fail "one.server holds $(cat "$work/one.server"), not $one"
tr '\0' ' ' < "/proc/$one/cmdline" | grep -q -- '-p900 ' || fail "server $one: $(tr '\0' ' ' < "/proc/$one/cmdline")"
"$run" "$work/one" --stop
for _ in 1 2 3 4 5 6 7 8 9 10; do
  [ -z "$(server_of "$work/one")" ] && break
  sleep 0.5
done
[ -z "$(server_of "$work/one")" ] || fail "one's server $one is still running after --stop"
[ "$(server_of "$work/two")" = "$two" ] || fail "--stop of one ended two's server $two"
"$run" "$work/two" --stop
# The registry is written when the server ends.
for p in one two; do
  for _ in $(seq 40); do
    grep -q '^#arch=win64' "$work/$p/system.reg" 2>/dev/null && break
    sleep 0.5
  done
  grep -q '^#arch=win64' "$work/$p/system.reg" 2>/dev/null ||
    fail "prefix $p is not a 64-bit one: $(grep '^#arch' "$work/$p/system.reg" 2>&1)"
done
echo "setup.sh: apt on standard error; wine-run.sh: 64-bit prefixes, a server per prefix with -p900, stopped by its own prefix"
