#!/usr/bin/env bash
# `make bench`: runs the benchmark executables of the x64 build under Wine on
# a virtual display. Each prints `name: value unit` lines.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
ensure_display
ensure_prefix64
trap stop_wine EXIT
BIN="$ROOT/build/x64/bin"
for bench in tamilo_bench; do
  "$WINE64" "$BIN/$bench.exe"
done
