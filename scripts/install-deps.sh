#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the 32-bit smoke run and
# the benchmark need (the benchmark builds a generator with the host compiler
# and a peer installer with makensis).
# Safe to run again: it only asks apt for what is missing.
set -euo pipefail

need=(
  cmake ninja-build make
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 libz-mingw-w64-dev
  wine wine64 wine32:i386 xvfb xauth xdotool x11-apps x11-utils imagemagick
  locales fonts-wqy-microhei
  qemu-user-static binfmt-support
  python3 python3-pil
  googletest
  g++ nsis
)

missing=()
for p in "${need[@]}"; do
  name=${p%%:*}
  arch=${p#*:}; [ "$arch" = "$p" ] && arch=""
  q=$name; [ -n "$arch" ] && q="$name:$arch"
  if ! dpkg-query -W -f='${Status}' "$q" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The users' machines run with the simplified-Chinese ANSI code page; so do the tests.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
  $SUDO sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

# mingw-w64 ships two thread models; the posix one carries std::thread.
for t in x86_64 i686; do
  for tool in g++ gcc; do
    if [ -e "/usr/bin/$t-w64-mingw32-$tool-posix" ]; then
      cur=$(readlink -f "/usr/bin/$t-w64-mingw32-$tool" || true)
      case "$cur" in *posix*) ;; *) $SUDO update-alternatives --set "$t-w64-mingw32-$tool" "/usr/bin/$t-w64-mingw32-$tool-posix" >/dev/null ;; esac
    fi
  done
done
echo "install-deps: ok"
