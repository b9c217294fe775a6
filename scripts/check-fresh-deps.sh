#!/usr/bin/env bash
# Checks install-deps.sh's package list against a fresh Debian root file
# system rather than this machine, where something installed by hand can hide
# a missing entry: a minimal bookworm is made with debootstrap, apt resolves
# the list there (simulated, nothing is downloaded but the indexes), and every
# command the build and test scripts run must come from the fresh system or
# from a package the list brings in. Needs root and the network; not part of
# `make test`.
#
# Usage: scripts/check-fresh-deps.sh [root-folder]   (default /tmp/tamilo-fresh-root)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
fresh=${1:-/tmp/tamilo-fresh-root}

command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null
if [ ! -x "$fresh/usr/bin/apt-get" ]; then
  debootstrap --variant=minbase bookworm "$fresh" http://deb.debian.org/debian >/dev/null
fi
cp /etc/resolv.conf "$fresh/etc/resolv.conf"
chroot "$fresh" dpkg --add-architecture i386
chroot "$fresh" apt-get update -qq

mapfile -t need < <(sed -n '/^need=(/,/^)/p' "$ROOT/scripts/install-deps.sh" | sed '1d;$d' | tr ' ' '\n' | sed '/^$/d')
plan=$(chroot "$fresh" apt-get install -s --no-install-recommends "${need[@]}")
{
  chroot "$fresh" dpkg-query -W -f='${Package}\n'
  awk '/^Inst /{print $2}' <<<"$plan"
} | sed 's/:.*//' | sort -u > "$fresh/.tamilo-packages"

# The commands of the Makefile and scripts/, by the package that gives them
# on this machine (which has run the whole suite).
commands=(cmake ninja make x86_64-w64-mingw32-g++ i686-w64-mingw32-g++ x86_64-w64-mingw32-dlltool
          i686-w64-mingw32-dlltool x86_64-w64-mingw32-nm i686-w64-mingw32-nm x86_64-w64-mingw32-windres
          i686-w64-mingw32-windres /usr/lib/wine/wine64 /usr/lib/wine/wine /usr/lib/wine/wineserver64
          Xvfb xauth xdotool xdpyinfo import compare display python3 iconv timeout pgrep locale-gen locale awk
          qemu-i386-static ctest c++ makensis)
status=0
for c in "${commands[@]}"; do
  # The system's own copy, not a per-user shim that may come first on PATH.
  path=$c
  [[ $c == /* ]] || for dir in /usr/bin /usr/sbin /bin /sbin; do
    [ -e "$dir/$c" ] && { path=$dir/$c; break; }
  done
  [[ $path == /* ]] || path=$(command -v "$c" || true)
  [ -n "$path" ] || { echo "check-fresh-deps: $c is not on this machine either"; status=1; continue; }
  package=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null || true)
  package=${package%%:*}
  package=${package%%,*}
  if [ -z "$package" ] || ! grep -qx "$package" "$fresh/.tamilo-packages"; then
    # A command reached through an alternative or the merged /usr is checked
    # by name in the fresh system instead.
    [ -e "$fresh$path" ] && continue
    echo "check-fresh-deps: $c (from ${package:-no package}) would be missing on a fresh system"
    status=1
  fi
done
[ $status = 0 ] && echo "check-fresh-deps: the list installs everything the scripts run (${#need[@]} packages asked for)"
exit $status
