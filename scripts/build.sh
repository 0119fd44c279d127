#!/usr/bin/env bash
# Configures and builds the project into build/ (or $DAYCAIRN_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DAYCAIRN_BUILD_DIR:-$root/build}"
"$root/scripts/deps.sh"
extra=()
[ "${CI:-}" = "true" ] && extra+=(-DDAYCAIRN_WERROR=ON)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
