#!/usr/bin/env bash
# Builds Daycairn, runs each fuzzing harness for a while ($DAYCAIRN_FUZZ_SECONDS each, 60 by default; 0 leaves
# fuzzing out), then runs every test headless. The test summary comes last; a fuzzing finding still fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
fuzz_seconds="${DAYCAIRN_FUZZ_SECONDS:-60}"
fuzz_status=0
[ "$fuzz_seconds" -eq 0 ] || "$root/scripts/fuzz.sh" "$fuzz_seconds" || fuzz_status=$?
cd "${DAYCAIRN_BUILD_DIR:-$root/build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 "$@"
exit "$fuzz_status"
