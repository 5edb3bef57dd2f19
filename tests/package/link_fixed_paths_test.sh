#!/bin/sh
# cmake/link-fixed-paths.sh, run as the build runs it: links of the same
# inputs at once, and links of other inputs.  Each link must run alone in
# its folder, write its output where -o says, and leave nothing behind in
# the staging folder: no stage, no lock file.
# Usage: link_fixed_paths_test.sh LAUNCHER WORK
set -eu
launcher=$1
work=$2
rm -rf "$work"
mkdir -p "$work/root"
cd "$work"
export QUORVIX_LINK_ROOT="$work/root"

# A "linker" that takes its inputs and -o OUTPUT, fails if another link
# works in its folder at the same time, and concatenates the inputs.
cat > fake-ld.sh <<'LD'
#!/bin/sh
out=
ins=
while [ $# -gt 0 ]; do
    if [ "$1" = -o ]; then out=$2; shift 2; else ins="$ins $1"; shift; fi
done
mkdir running || { echo "two links at once in $PWD" >&2; exit 1; }
sleep 0.05
# shellcheck disable=SC2086
cat $ins > "$out"
rmdir running
LD
chmod +x fake-ld.sh
echo one > a.o
echo two > b.o

pids=""
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
    case $i in
        *[02468]) inputs="a.o b.o" ;;
        *) inputs="b.o" ;;
    esac
    # shellcheck disable=SC2086
    "$launcher" "$work/fake-ld.sh" $inputs -o "out$i" > "log$i" 2>&1 &
    pids="$pids $!"
done
failed=0
for p in $pids; do wait "$p" || failed=1; done
[ $failed -eq 0 ] || { cat log*; echo "FAILED: a link failed" >&2; exit 1; }
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
    case $i in *[02468]) want="one
two" ;; *) want="two" ;; esac
    [ "$(cat "out$i")" = "$want" ] || { echo "FAILED: out$i holds $(cat "out$i")" >&2; exit 1; }
done
left=$(ls -A root)
[ -z "$left" ] || { echo "FAILED: the staging folder keeps: $left" >&2; exit 1; }
echo "12 links of 2 input sets, 6 at once each: every output right, nothing left in the staging folder"
