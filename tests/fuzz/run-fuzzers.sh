#!/bin/sh
# Replays each fuzz target's corpus, then fuzzes each target for a bounded
# time, the three in parallel.  Fails when any input crashes, leaks or
# breaks an invariant, and prints every reproducer's path and bytes.
#
#   run-fuzzers.sh BUILD_DIR [SECONDS [WORKERS]]
#
# BUILD_DIR is the build folder of tests/fuzz (fuzz_* and corpus/ in it);
# SECONDS is the fuzzing time per target (default 60); WORKERS is the number
# of libFuzzer processes per target, one number for all three or three
# numbers "DECODE,FIRMWARE,BIOS_AREA" (default 1).  Inputs the run finds are
# kept in BUILD_DIR/run/<target>-corpus and reused by the next run.
set -u

if [ $# -lt 1 ] || [ $# -gt 3 ]; then
    echo "usage: $0 BUILD_DIR [SECONDS [WORKERS]]" >&2
    exit 2
fi
dir=$(cd "$1" && pwd) || exit 2
seconds=${2:-60}
workers=${3:-1}
case $workers in
    *,*,*) ;;
    *) workers=$workers,$workers,$workers ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
dict=$here/quorvix.dict
work=$dir/run
mkdir -p "$work"

max_len() {
    case $1 in
        decode) echo 8192 ;;           # room for 300 strings and long structures; small inputs run fast
        firmware) echo 8210 ;;         # control bytes, header and such a table
        bios_area) echo 73730 ;;       # control bytes, the 64 KiB area and such a table
    esac
}

workers_of() {
    case $1 in
        decode) echo "$workers" | cut -d, -f1 ;;
        firmware) echo "$workers" | cut -d, -f2 ;;
        bios_area) echo "$workers" | cut -d, -f3 ;;
    esac
}

run_one() {
    t=$1
    bin=$dir/fuzz_$t
    seeds=$dir/corpus/$t
    corpus=$work/$t-corpus
    artifacts=$work/$t-artifacts
    jobs=$work/$t-jobs
    log=$work/$t.log
    w=$(workers_of "$t")
    mkdir -p "$corpus" "$artifacts" "$jobs"
    rm -f "$artifacts"/* "$jobs"/*
    opts="-dict=$dict -max_len=$(max_len "$t") -timeout=20 -rss_limit_mb=2048 -artifact_prefix=$artifacts/"
    {
        echo "== $t: replay of $seeds and $corpus"
        # shellcheck disable=SC2086
        "$bin" $opts -runs=0 "$corpus" "$seeds" || exit 1
        echo "== $t: fuzzing for $seconds s with $w worker(s)"
        if [ "$w" -gt 1 ]; then
            # Each worker logs to fuzz-N.log in the current folder; the
            # parent prints each of those logs when its worker exits.
            # shellcheck disable=SC2086
            (cd "$jobs" && "$bin" $opts -max_total_time="$seconds" -print_final_stats=1 \
                -jobs="$w" -workers="$w" "$corpus" "$seeds") || exit 1
        else
            # shellcheck disable=SC2086
            "$bin" $opts -max_total_time="$seconds" -print_final_stats=1 "$corpus" "$seeds" || exit 1
        fi
    } >"$log" 2>&1
}

targets="decode firmware bios_area"
for t in $targets; do
    if [ ! -x "$dir/fuzz_$t" ] || [ ! -d "$dir/corpus/$t" ]; then
        echo "missing $dir/fuzz_$t or its corpus $dir/corpus/$t (build the linux-x86 preset first)" >&2
        exit 2
    fi
done

pids=""
for t in $targets; do
    run_one "$t" &
    pids="$pids $!"
done

status=0
set -- $pids
for t in $targets; do
    pid=$1
    shift
    failed=0
    wait "$pid" || failed=1
    # A worker's report counts even when the parent process did not fail.
    if grep -q -E 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|invariant violated|runtime error:' \
        "$work/$t.log"; then
        failed=1
    fi
    if [ $failed -eq 0 ]; then
        runs=$(grep -h 'stat::number_of_executed_units' "$work/$t.log" | awk '{n += $2} END {print n + 0}')
        echo "fuzz_$t: passed ($runs executions after the replay; log $work/$t.log)"
    else
        status=1
        echo "fuzz_$t: FAILED (log $work/$t.log)"
        grep -n -E -A12 'ERROR: |invariant violated|runtime error:' "$work/$t.log" | head -n 80
    fi
    for f in "$work/$t-artifacts"/*; do
        [ -f "$f" ] || continue
        status=1
        echo "reproducer: $f ($(wc -c <"$f") bytes); rerun with: $dir/fuzz_$t $f"
        od -A x -t x1z "$f" | head -n 400
    done
done
exit $status
