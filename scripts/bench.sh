#!/usr/bin/env bash
# `make bench`: runs the benchmark executables of the x64 build under Wine on
# a virtual display. Each prints `name: value unit` lines.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
ensure_display
ensure_prefix64
trap stop_wine EXIT
BIN="$ROOT/build/x64/bin"
for bench in tamilo_bench tamilo_description_bench tamilo_list_bench; do
  "$WINE64" "$BIN/$bench.exe"
done
# Our benchmark setup image (the setup program carrying the generated
# benchmark client; started from a temporary copy, since it writes its
# payload beside itself), the floor window, the bundled archiver, the
# benchmark archive, the peer installer of the same client and the floor
# writer (payload/bench/CMakeLists.txt, bench/CMakeLists.txt).
winpath() { "$WINE64" winepath.exe -w "$1" 2>/dev/null | tr -d '\r'; }
"$WINE64" "$BIN/tamilo_startup_bench.exe" \
  "$(winpath "$BIN/bench-setup/TamiloSetup.exe")" \
  "$(winpath "$BIN/tamilo_floor_window.exe")" \
  "$(winpath "$BIN/rarshow.exe")" \
  "$(winpath "$ROOT/build/x64/payload/bench/tamilo-bench.zip")" \
  "$(winpath "$ROOT/build/x64/payload/bench/PeerSetup.exe")" \
  "$(winpath "$BIN/tamilo_floor_writer.exe")"

# The setup image's size, whole and without its payload (the archiver and the
# two archives it carries as resources): the image less the sizes of those
# three files, which the resource section holds byte for byte (each padded
# to 8 bytes at most). i686 is printed when build/x86 has been built.
for arch in x64 x86; do
  image="$ROOT/dist/$arch/TamiloSetup.exe"
  build="$ROOT/build/$arch"
  payload=("$build/bin/rarshow.exe" "$build/payload/tamilo-full.zip" "$build/payload/tamilo-upgrade.zip")
  [ -f "$image" ] && ls "${payload[@]}" >/dev/null 2>&1 || continue
  total=$(stat -c %s "$image")
  carried=$(stat -c %s "${payload[@]}" | awk '{s += $1} END {print s}')
  echo "setup_image_${arch}_bytes: $total bytes"
  echo "setup_image_${arch}_without_payload_bytes: $((total - carried)) bytes"
done
