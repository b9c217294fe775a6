#!/usr/bin/env bash
# The 32-bit smoke run: the loader and generic-call tests of the i686 build,
# in one wine32 process. This kernel runs 32-bit x86 code only through the
# qemu-user emulator, so the i386 binfmt entry is enabled for this run only
# (everything 64-bit calls /usr/lib/wine/wine64 directly and is unaffected).
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
exe="$ROOT/build/x86/bin/smoke32_tests.exe"
[ -f "$exe" ] || { echo "smoke32: $exe is missing (make build-x86)" >&2; exit 1; }

BINFMT=/proc/sys/fs/binfmt_misc
ENTRY=$BINFMT/qemu-i386
was_enabled=0
enable_i386() {
  [ -e "$BINFMT/register" ] || mount -t binfmt_misc binfmt_misc "$BINFMT"
  if [ ! -e "$ENTRY" ]; then
    # i386 ELF executables, run by the statically linked emulator (flag F:
    # the interpreter is opened now, so it works inside any mount namespace).
    echo ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
      > "$BINFMT/register"
  elif head -1 "$ENTRY" | grep -q enabled; then
    was_enabled=1
  fi
  echo 1 > "$ENTRY"
}
restore_i386() {
  [ "$was_enabled" = 1 ] || echo 0 > "$ENTRY" 2>/dev/null || true
}

export QEMU_CPU=max
export WINEARCH=win32
export WINEPREFIX="$ROOT/build/wine32"
WINE32=/usr/lib/wine/wine

cleanup() {
  WINEPREFIX="$ROOT/build/wine32" /usr/lib/wine/wineserver -k 2>/dev/null || true
  restore_i386
}
trap cleanup EXIT
enable_i386

started=$(date +%s)
if [ ! -f "$WINEPREFIX/.tamilo-ready" ]; then
  echo "smoke32: creating the win32 prefix under emulation (several minutes)"
  rm -rf "$WINEPREFIX"
  # The server and the services it started stay up for the test process
  # below: starting them again under emulation would cost minutes.
  DISPLAY= "$WINE32" wineboot.exe --init >/dev/null 2>&1 || true
  [ -d "$WINEPREFIX/drive_c/windows/system32" ] || { echo "smoke32: the win32 prefix was not created" >&2; exit 1; }
  touch "$WINEPREFIX/.tamilo-ready"
fi
echo "smoke32: running $(basename "$exe") under wine32 (prefix ready after $(( $(date +%s) - started )) s)"
log="$ROOT/build/x86/smoke32.log"
set +e
DISPLAY= timeout 900 "$WINE32" "$exe" --gtest_color=no > "$log" 2>&1
status=$?
set -e
grep -E '^\[(==========|  PASSED  |  FAILED  |  SKIPPED )\]|Failure|Expected|Which is|Value of' "$log" || true
echo "smoke32: finished after $(( $(date +%s) - started )) s with status $status"
exit $status
