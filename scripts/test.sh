#!/usr/bin/env bash
# Builds Daycairn, runs every test headless, then runs each fuzzing harness for a while
# ($DAYCAIRN_FUZZ_SECONDS each, 60 by default; 0 leaves fuzzing out).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
cd "${DAYCAIRN_BUILD_DIR:-$root/build}"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 "$@"
fuzz_seconds="${DAYCAIRN_FUZZ_SECONDS:-60}"
[ "$fuzz_seconds" -eq 0 ] || "$root/scripts/fuzz.sh" "$fuzz_seconds"
