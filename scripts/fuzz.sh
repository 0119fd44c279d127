#!/usr/bin/env bash
# Builds the libFuzzer harnesses into build-fuzz/ (or $DAYCAIRN_FUZZ_DIR) and runs each for a while, two at
# a time: scripts/fuzz.sh [seconds per harness, default 60] [harness...]. Exits non-zero when any harness
# found a crash, a hang or a broken check; the input that did it is kept in build-fuzz/findings/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DAYCAIRN_FUZZ_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings language body recurrence remindertext datetext ical)
jobs="${DAYCAIRN_FUZZ_JOBS:-2}"

"$root/scripts/deps.sh" --fuzz
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DDAYCAIRN_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

findings="$build/findings"
mkdir -p "$findings"
# Inputs each harness gets through in a second on a quiet machine. A run is capped at that many per second asked
# for and starts from the seeds alone with a fixed random seed ($DAYCAIRN_FUZZ_SEED), so the same inputs are tried
# each time: a slower machine tries the first part of them. Another seed explores further.
declare -A rate=([settings]=1000 [language]=900 [body]=550 [recurrence]=150 [remindertext]=70000 [datetext]=110000 [ical]=2000)
run() {
    local target="$1" work="$build/fuzz-work/$1"
    local started=$SECONDS code=0
    rm -rf "$work"
    mkdir -p "$work"
    # New inputs go to the work folder; the seeds in the repository are only read.
    LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp" QT_QPA_PLATFORM=offscreen "$build/fuzz/fuzz_$target" \
        -seed="${DAYCAIRN_FUZZ_SEED:-1}" -runs=$((${rate[$target]:-1000} * seconds)) -max_total_time="$seconds" \
        -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        "$work" "$root/fuzz/corpus/$target" >"$build/fuzz-$target.log" 2>&1 || code=$?
    echo "$code $((SECONDS - started))" >"$build/fuzz-$target.result"
}

running=()
for target in "${targets[@]}"; do
    while [ ${#running[@]} -ge "$jobs" ]; do
        wait -n || true
        still=()
        for pid in "${running[@]}"; do kill -0 "$pid" 2>/dev/null && still+=("$pid"); done
        running=("${still[@]}")
    done
    rm -f "$build/fuzz-$target.result"
    run "$target" &
    running+=($!)
done
wait

failed=0
printf '%-14s %8s %12s  %s\n' harness seconds executions result
for target in "${targets[@]}"; do
    read -r code took <"$build/fuzz-$target.result" || { code=1; took=?; }
    result=ok
    [ "$code" -eq 0 ] || { result="FOUND a fault"; failed=1; }
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-$target.log" | tail -1)
    printf '%-14s %8s %12s  %s\n' "$target" "${took:-?}" "${execs:-?}" "$result"
done
if [ "$failed" -ne 0 ]; then
    for target in "${targets[@]}"; do
        log="$build/fuzz-$target.log"
        grep -qE '^(==[0-9]+==ERROR|SUMMARY|check failed|expanding )' "$log" || continue
        echo "--- $target ($log)"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|check failed|expanding |artifact_prefix|Test unit written)' "$log" | head -8
    done
    echo "Reproduce with: $build/fuzz/fuzz_<harness> <input>"
fi
exit "$failed"
