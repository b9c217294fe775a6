#!/usr/bin/env bash
# `make run`: starts the wizard (x64 build) under Wine.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
ensure_display
ensure_prefix64
trap stop_wine EXIT
# The program to start: TamiloSetup.exe, or the one named (make gallery: Gallery.exe).
program="${1:-TamiloSetup.exe}"
shift || true
cd "$ROOT/dist/x64"
echo "run: starting $program on DISPLAY=$DISPLAY"
"$WINE64" "$program" "$@"
echo "run: $program exited with $?"
