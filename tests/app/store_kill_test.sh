#!/usr/bin/env bash
# Kills a running game with SIGKILL at random moments, again and again, and
# checks after each kill that the saved progress still opens cleanly (nothing
# moved aside as corrupt) and holds every value saved before the kill: one
# marker written before each run, and the unlock flag once a run has saved it.
#   store_kill_test.sh GRIDBLADE [TRIALS]
set -euo pipefail
gridblade="$1"
trials="${2:-30}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
data="$work/data"

fail() {
    echo "store kill test, trial $1: $2" >&2
    echo "saved progress now:" >&2
    "$gridblade" progress --data-dir "$data" show >&2 || true
    ls -la "$data" >&2 || true
    exit 1
}

# How long one whole run takes, so that kills fall anywhere inside one.
start=$(date +%s%N)
"$gridblade" play --level Level1.1 --autopilot --seed 1 --data-dir "$work/calibration" \
    >/dev/null 2>&1 || true
run_ms=$(( ($(date +%s%N) - start) / 1000000 + 1 ))

unlocked=0
finished=0
for trial in $(seq 1 "$trials"); do
    "$gridblade" progress --data-dir "$data" set "Kill$trial" int "$trial" >/dev/null \
        || fail "$trial" "progress set failed"
    "$gridblade" play --level Level1.1 --autopilot --seed "$trial" --data-dir "$data" \
        >/dev/null 2>&1 &
    pid=$!
    # Anywhere from the start of a run to its end.
    pause_ms=$(( RANDOM % run_ms ))
    sleep "$(printf '%d.%03d' $((pause_ms / 1000)) $((pause_ms % 1000)))"
    kill -KILL "$pid" 2>/dev/null || true
    if wait "$pid" 2>/dev/null; then finished=$((finished + 1)); fi

    shown="$("$gridblade" progress --data-dir "$data" show 2>"$work/err")" \
        || fail "$trial" "the store does not open: $(cat "$work/err")"
    [ -s "$work/err" ] && fail "$trial" "the store reported: $(cat "$work/err")"
    if ls "$data" | grep -q corrupt; then fail "$trial" "a file was moved aside"; fi
    for earlier in $(seq 1 "$trial"); do
        grep -Eq "^Kill$earlier +int +$earlier\$" <<<"$shown" \
            || fail "$trial" "Kill$earlier = $earlier, saved before a kill, is gone"
    done
    if grep -Eq '^level1:2 +int +1$' <<<"$shown"; then
        unlocked=1
    elif [ "$unlocked" = 1 ]; then
        fail "$trial" "the unlock flag level1:2, saved by an earlier run, is gone"
    fi
done
echo "store kill test: $trials kills within runs of $run_ms ms ($finished runs had finished first), nothing lost"
