#!/usr/bin/env bash
# `make test`: the whole suite on x64 under wine64, then the 32-bit smoke run.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
ensure_display
ensure_prefix64
trap stop_wine EXIT
# One server for the whole run, warmed up (and any prefix update finished)
# before tests start in parallel.
"/usr/lib/wine/wineserver64" -p 2>/dev/null || true
"$WINE64" cmd.exe /c exit 0 >/dev/null 2>&1 || true
status=0
# A test process that hangs after its tests passed (a Wine service still
# holding its output) gets one more run; a real failure does not.
ctest --test-dir "$ROOT/build/x64" --output-on-failure -j "${TEST_JOBS:-2}" --repeat after-timeout:2 || status=$?
if [ "${1:-}" != "--x64-only" ] && [ $status -eq 0 ]; then
  bash "$ROOT/scripts/smoke32.sh" || status=$?
fi
exit $status
