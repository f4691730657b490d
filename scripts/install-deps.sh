#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tavrion need, only those missing.
# With the argument "armel", also what the armel cross build (scripts/build-armel.sh) needs; the tests'
# host tools (sox, gzip...) run natively there too.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl1.2-dev zlib1g-dev libminizip-dev libmad0-dev libvorbisidec-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-dev clang-format
  gzip zip unzip arj sox ffmpeg lame vorbis-tools imagemagick libjpeg-turbo-progs xvfb xdotool python3-mido openmpt123
  xfonts-base xfonts-75dpi pcf2bdf
)
if [ "${1:-}" = armel ]; then
  packages+=(crossbuild-essential-armel debootstrap qemu-user)
fi

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The AdLib bank's generator reads Freedoom's GENMIDI instruments. Only the package's files are needed,
# not the game engine it depends on, so it is unpacked into the user's cache instead of installed.
freedoom_root=${XDG_CACHE_HOME:-$HOME/.cache}/tavrion-freedoom
if [ ! -f /usr/share/games/doom/freedoom2.wad ] && [ ! -f "$freedoom_root/.complete" ]; then
  work=$(mktemp -d)
  if ! (cd "$work" && apt-get download -qq freedoom 2>/dev/null); then
    $sudo apt-get update -qq
    (cd "$work" && apt-get download -qq freedoom)
  fi
  rm -rf "$freedoom_root"
  mkdir -p "$freedoom_root"
  dpkg-deb -x "$work"/freedoom_*.deb "$freedoom_root"
  touch "$freedoom_root/.complete"
  rm -rf "$work"
fi
