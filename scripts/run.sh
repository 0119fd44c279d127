#!/usr/bin/env bash
# Builds Daycairn and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
exec "${DAYCAIRN_BUILD_DIR:-$root/build}/bin/daycairn" "$@"
