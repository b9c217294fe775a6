#!/usr/bin/env bash
# `make test`: the whole suite on x64 under wine64, then the 32-bit run (the
# i686 suite and the i686 wizard's first page against the x64 one).
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
ensure_display
ensure_prefix64
trap stop_wine EXIT
# One server for the whole run, warmed up (and any prefix update finished)
# before tests start in parallel.
"/usr/lib/wine/wineserver64" -p 2>/dev/null || true
"$WINE64" cmd.exe /c exit 0 >/dev/null 2>&1 || true
# Wine's desktop process, made now and kept for the whole run, so that no test
# starts it and hands it CTest's output pipe (see DesktopKeeper.cpp).
"$WINE64" "$ROOT/build/x64/bin/tamilo_desktop_keeper.exe" >/dev/null 2>&1 &
for _ in $(seq 1 100); do
  pgrep -f 'system32\\explorer.exe' >/dev/null && break
  sleep 0.1
done
started=$(date +%s)
status=0
# A test process that hangs after its tests passed gets one more run; a real
# failure does not.
ctest --test-dir "$ROOT/build/x64" --output-on-failure -j "${TEST_JOBS:-2}" --repeat after-timeout:2 || status=$?
echo "run-tests: the x64 suite took $(( $(date +%s) - started )) s"
if [ "${1:-}" != "--x64-only" ] && [ $status -eq 0 ]; then
  started32=$(date +%s)
  bash "$ROOT/scripts/smoke32.sh" || status=$?
  echo "run-tests: the 32-bit run took $(( $(date +%s) - started32 )) s"
fi
echo "run-tests: finished after $(( $(date +%s) - started )) s with status $status"
exit $status
