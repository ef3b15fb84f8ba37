#!/usr/bin/env bash
# Makes the guest's initramfs: busybox, the modules that reach the host's root over 9p, and an
# init that mounts that root read-only under a tmpfs overlay and hands over to a script on it.
#   make-initramfs.sh KERNEL_VERSION OUTPUT
set -euo pipefail
version=$1
output=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

busybox=$(command -v busybox) || { echo "no busybox (package busybox-static)" >&2; exit 1; }
file -L "$busybox" | grep -q 'statically linked' ||
  { echo "$busybox is not statically linked (package busybox-static)" >&2; exit 1; }

mkdir -p "$work"/{bin,dev,proc,sys,newroot,modules}
cp "$busybox" "$work/bin/busybox"
ln -s busybox "$work/bin/sh"
# The modules in the order modprobe would load them, each once.
for module in virtio_pci 9pnet_virtio 9p overlay; do
  modprobe -S "$version" --show-depends "$module" | awk '$1 == "insmod" {print $2}'
done | awk '!seen[$0]++' >"$work/order"
: >"$work/modules/order"
while read -r path; do
  cp "$path" "$work/modules/"
  basename "$path" >>"$work/modules/order"
done <"$work/order"
rm "$work/order"
install -m 0755 "$here/initramfs-init.sh" "$work/init"
(cd "$work" && find . -print0 | sort -z | cpio --null -o -H newc --quiet) | gzip -1 >"$output"
