#!/usr/bin/env bash
# Installs what building KANTRELL.exe and kantrell and running all their tests needs on Debian 12
# (as root). The Debian 12 guest tier boots Debian's kernel in QEMU over this machine's root: the
# kernel package's modules and its initramfs hook run here once (about a minute, the machine's own
# boot is untouched), and the sessions it tests (sway with seatd and Xwayland, weston, mutter and
# KWin in logind sessions with polkitd, the wev client, socat as a silent client) only run inside
# the guest. The Debian 13 guest tier makes its own root with debootstrap.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
  cmake ninja-build g++ clang libclang-rt-dev googletest \
  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 \
  wine wine64 xvfb x11-xserver-utils x11-utils imagemagick fonts-liberation \
  libx11-dev libxext-dev libxtst-dev libxi-dev libxft-dev libxrandr-dev libacl1-dev libsystemd-dev \
  pkg-config \
  dpkg-dev file groff-base unzip zip xdotool numlockx \
  lintian devscripts shellcheck \
  msitools openssl osslsigncode wixl \
  qemu-system-x86 linux-image-amd64 busybox-static kmod cpio \
  sway seatd xwayland weston wev mutter kwin-wayland libpam-systemd polkitd socat \
  debootstrap \
  ca-certificates

# The winget manifest validator's packages (ajv), exactly as tests/release/package-lock.json
# pins them. A Node.js that comes with its own npm (these machines have Node.js 20) is kept;
# otherwise Debian's Node.js 18 and npm 9 serve (lockfile version 3, plain ES modules).
command -v npm >/dev/null || apt-get install -y --no-install-recommends nodejs npm
npm ci --prefix "$(dirname "$0")/../tests/release" --ignore-scripts --no-audit --no-fund
