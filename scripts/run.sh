#!/usr/bin/env bash
# `make run`: starts the wizard (x64 build) under Wine.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
ensure_display
ensure_prefix64
trap stop_wine EXIT
cd "$ROOT/dist/x64"
echo "run: starting TamiloSetup.exe on DISPLAY=$DISPLAY"
"$WINE64" TamiloSetup.exe
echo "run: TamiloSetup.exe exited with $?"
