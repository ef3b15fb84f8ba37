#!/usr/bin/env bash
# Makes the Debian 13 (trixie) root that the Debian 13 guest tier boots: debootstrap's minimal base
# from the Debian archive this machine's apt uses, Debian 13's kernel, systemd with udev, D-Bus,
# logind and polkitd, seatd, the compositors a user meets (KWin, mutter, sway, labwc, weston) with
# Xwayland, the wev client, and the libraries kantrell's package needs. About 2 GB, made once:
#   make-debian13-root.sh ROOT
# ROOT is made in a folder beside it and renamed into place only when complete, with a stamp
# (ROOT.stamp) that names this script's contents; a ROOT whose stamp matches is kept as it is.
# Several checkouts may share one ROOT (KANTRELL_GUEST_CACHE): a lock lets one make it at a time.
set -euo pipefail
root=${1:?usage: make-debian13-root.sh ROOT}
case "$root" in /*) ;; *) root=$PWD/$root ;; esac
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")

# What the guest runs. Kept to one list, so that changing it makes the root again.
packages=(
  # boot, services and sessions
  linux-image-amd64 systemd systemd-sysv udev dbus libpam-systemd polkitd kmod kbd procps
  # compositors, as a user gets them, and what they need to start in an emulated machine
  # (Mesa's software renderer for mutter, fonts for the compositors' texts)
  kwin-wayland mutter gsettings-desktop-schemas sway labwc weston seatd xwayland
  libgl1-mesa-dri libegl-mesa0 fonts-dejavu-core xkb-data
  # the test's own tools: a Wayland client, an X client, an evdev reader, a socket client, a
  # tracer
  wev x11-xserver-utils evtest socat strace
  # kantrell's package: what dpkg -i needs for it
  libx11-6 libxtst6 libxi6 libxft2 libxrandr2 libsystemd0 libstdc++6
)

stamp=$( (cat "$self"; echo trixie) | sha256sum | cut -d' ' -f1)
mkdir -p "$(dirname "$root")"
exec 9>"$root.lock"
flock 9
if [ -d "$root" ] && [ "$(cat "$root.stamp" 2>/dev/null)" = "$stamp" ]; then
  echo "debian13-root: $root is up to date"
  exit 0
fi

# The archive this machine's apt uses: the first URIs line of its deb822 sources, else the
# first deb line of sources.list. Never a fixed host.
mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
[ -n "$mirror" ] ||
  mirror=$(awk '$1 == "deb" {for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) {print $i; exit}}' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | head -n 1)
[ -n "$mirror" ] || { echo "debian13-root: no archive in this machine's apt sources" >&2; exit 1; }
command -v debootstrap >/dev/null ||
  { echo "debian13-root: no debootstrap (package debootstrap)" >&2; exit 1; }

start=$(date +%s)
new=$(mktemp -d "$root.new.XXXXXX")
chmod 0755 "$new"  # the root of a file system, which every user passes through
chroot_mounts=()
cleanup() {
  local mount
  for ((i = ${#chroot_mounts[@]} - 1; i >= 0; i--)); do
    mount=${chroot_mounts[i]}
    umount -l "$mount" 2>/dev/null || true
  done
  rm -rf --one-file-system "$new"
}
trap cleanup EXIT

# The archive's own settings (such as accepting a snapshot's old Release files) apply inside too.
mkdir -p "$new/etc/apt/apt.conf.d"
cp /etc/apt/apt.conf.d/99* "$new/etc/apt/apt.conf.d/" 2>/dev/null || true
echo "debian13-root: debootstrap trixie from $mirror"
debootstrap --variant=minbase trixie "$new" "$mirror" >"$new.debootstrap.log" 2>&1 ||
  { tail -n 30 "$new.debootstrap.log" >&2; rm -f "$new.debootstrap.log"; exit 1; }
rm -f "$new.debootstrap.log"

for mount in proc sys dev dev/pts; do
  case $mount in
    proc) mount -t proc proc "$new/proc" ;;
    sys) mount -t sysfs sysfs "$new/sys" ;;
    dev) mount --bind /dev "$new/dev" ;;
    dev/pts) mount -t devpts devpts "$new/dev/pts" ;;
  esac
  chroot_mounts+=("$new/$mount")
done
# No service starts inside the chroot.
printf '#!/bin/sh\nexit 101\n' >"$new/usr/sbin/policy-rc.d"
chmod 755 "$new/usr/sbin/policy-rc.d"
# The guest boots with an initramfs of its own: the kernel package makes none here (INITRD=No).
echo "debian13-root: installing ${#packages[@]} packages"
if ! chroot "$new" env DEBIAN_FRONTEND=noninteractive INITRD=No LC_ALL=C.UTF-8 \
  apt-get install -y --no-install-recommends "${packages[@]}" >"$new/apt.log" 2>&1; then
  tail -n 40 "$new/apt.log" >&2
  exit 1
fi
rm -f "$new/apt.log" "$new/usr/sbin/policy-rc.d"
chroot "$new" apt-get clean
rm -rf "$new"/var/lib/apt/lists/*
for ((i = ${#chroot_mounts[@]} - 1; i >= 0; i--)); do umount "${chroot_mounts[i]}"; done
chroot_mounts=()

ls "$new"/boot/vmlinuz-* >/dev/null || { echo "debian13-root: no kernel installed" >&2; exit 1; }
if [ -e "$root" ]; then
  mv "$root" "$root.old.$$"
  rm -rf "$root.old.$$"
fi
mv "$new" "$root"
echo "$stamp" >"$root.stamp"
echo "debian13-root: made $root in $(($(date +%s) - start)) s, $(du -sh "$root" | cut -f1)"
