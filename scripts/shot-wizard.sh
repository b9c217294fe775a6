#!/usr/bin/env bash
# Screenshots of the wizard's four pages (x64 build) under Xvfb, saved to
# docs/screenshots/: the program runs from a scratch folder, is clicked
# through a quick installation with xdotool and closed on the finished page.
# It installs into the Wine prefix; the registry entries and the client's
# folder are removed again at the end.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
ensure_display
ensure_prefix64
out="$ROOT/docs/screenshots"
mkdir -p "$out"
run="$(mktemp -d /tmp/tamilo-shot.XXXXXX)"
cp "$ROOT/dist/x64/TamiloSetup.exe" "$run/"
convert -size "$(xdpyinfo | awk '/dimensions:/{print $2}')" xc:'#d8d8d8' "$run/desktop.png"
display -window root "$run/desktop.png" || true
geometry=$(xdpyinfo | awk '/dimensions:/{print $2}')
w=${geometry%x*}
h=${geometry#*x}
# The window is centred on the work area; its pages start 8 pixels inside.
left=$(( (w - 716) / 2 ))
top=$(( (h - 500) / 2 ))
shot() { import -window root -display "$DISPLAY" -crop "716x500+$left+$top" +repage "$out/$1"; }
click() { xdotool mousemove $(( left + 8 + $1 )) $(( top + 8 + $2 )) click 1; }

(cd "$run" && "$WINE64" TamiloSetup.exe) &
pid=$!
sleep "${1:-5}"
shot wizard-page0-welcome.png
click 629 460   # "自定义安装>>"
sleep 1.5
shot wizard-page1-custom.png
click 525 455   # "上一步"
sleep 1.5
click 351 352   # "快速安装"
sleep 3
shot wizard-page2-progress.png
sleep 12
shot wizard-page3-finished.png
click 675 24    # the close button
wait "$pid" 2>/dev/null || true
"$WINE64" reg delete 'HKCR\tamilo' /f >/dev/null 2>&1 || true
"$WINE64" reg delete 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\tamilopc' /f >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX/drive_c/Program Files (x86)/tamilo"
rm -rf "$run"
echo "shot-wizard: saved the four pages to $out"
