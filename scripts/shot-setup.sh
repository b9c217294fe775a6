#!/usr/bin/env bash
# Screenshot of the wizard window (x64 build) under Xvfb: starts
# dist/x64/TamiloSetup.exe on a light grey desktop, saves the screen and the
# window's area to build/shots/, and closes the program.
# Usage: scripts/shot-setup.sh [seconds to wait, default 4]
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
ensure_display
ensure_prefix64
trap stop_wine EXIT
out="$ROOT/build/shots"
mkdir -p "$out"
# A light desktop, so that a dark shadow shows against it.
convert -size "$(xdpyinfo | awk '/dimensions:/{print $2}')" xc:'#d8d8d8' "$out/desktop.png"
display -window root "$out/desktop.png" || true
cd "$ROOT/dist/x64"
"$WINE64" TamiloSetup.exe &
pid=$!
sleep "${1:-4}"
import -window root -display "$DISPLAY" "$out/setup-screen.png"
# The window is centred on the work area: 716 x 500 plus some desktop around it.
geometry=$(xdpyinfo | awk '/dimensions:/{print $2}')
w=${geometry%x*}
h=${geometry#*x}
convert "$out/setup-screen.png" -crop "756x540+$(( (w - 716) / 2 - 20 ))+$(( (h - 500) / 2 - 20 ))" +repage \
  "$out/setup-window.png"
echo "shot-setup: saved $out/setup-screen.png and $out/setup-window.png"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
