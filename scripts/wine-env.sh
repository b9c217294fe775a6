# Sourced by the run and test scripts: a throw-away Wine prefix inside the
# checkout, the users' Chinese locale, and an X display.
ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
export WINEDEBUG=${WINEDEBUG:--all}
# No host menu entries, and no prompts to fetch the .NET or HTML runtimes.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
WINE64=/usr/lib/wine/wine64

ensure_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  local n=$(( 90 + RANDOM % 400 ))
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "wine-env: Xvfb did not start" >&2
  return 1
}

# A win64 prefix, created once per build folder, with the CJK font standing in
# for the two font families the product asks for. It runs the i686 programs
# too, as 32-bit programs: a prefix made before 32-bit Wine was installed has
# no 32-bit system folder and is made again.
ensure_prefix64() {
  export WINEARCH=win64
  export WINEPREFIX=${WINEPREFIX:-$ROOT/build/wine64}
  if [ ! -f "$WINEPREFIX/.tamilo-ready" ] ||
     { [ -x /usr/lib/wine/wine ] && [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; }; then
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$WINE64" wineboot.exe --init >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver64 -w 2>/dev/null || wineserver -w 2>/dev/null || true
    add_font_replacements "$WINE64"
    touch "$WINEPREFIX/.tamilo-ready"
  fi
}

# The families the product asks for, all drawn with the CJK font installed.
REPLACED_FACES=("微软雅黑" "宋体" "Microsoft YaHei" "SimSun")
REPLACEMENT_FACE="WenQuanYi Micro Hei"

add_font_replacements() {
  local wine=$1 face
  for face in "${REPLACED_FACES[@]}"; do
    "$wine" reg.exe add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "$REPLACEMENT_FACE" /f >/dev/null 2>&1
  done
}

stop_wine() {
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
