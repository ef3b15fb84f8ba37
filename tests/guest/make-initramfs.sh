#!/usr/bin/env bash
# Makes the guest's initramfs: busybox, the modules of ROOT's kernel that reach the shared root
# over 9p, and an init that mounts that root read-only under a tmpfs overlay, with the staged
# files and the results beside it, and hands over to the staged guest-session.sh.
#   make-initramfs.sh ROOT KERNEL_VERSION OUTPUT
set -euo pipefail
root=$1
version=$2
output=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

busybox=$(command -v busybox) || { echo "no busybox (package busybox-static)" >&2; exit 1; }
file -L "$busybox" | grep -q 'statically linked' ||
  { echo "$busybox is not statically linked (package busybox-static)" >&2; exit 1; }

mkdir -p "$work"/{bin,dev,proc,sys,newroot,modules}
cp "$busybox" "$work/bin/busybox"
ln -s busybox "$work/bin/sh"
# The modules in the order modprobe would load them, each once (9p needs netfs from 6.x on).
for module in virtio_pci 9pnet_virtio 9p overlay; do
  modprobe -d "$root" -S "$version" --show-depends "$module" | awk '$1 == "insmod" {print $2}'
done | awk '!seen[$0]++' >"$work/order"
: >"$work/modules/order"
while read -r path; do
  # Debian 13 compresses its modules; busybox's insmod takes them plain.
  file=$(basename "$path")
  case $file in
    *.ko.xz) xz -dc "$path" >"$work/modules/${file%.xz}"; file=${file%.xz} ;;
    *.ko.zst) zstd -qdc "$path" >"$work/modules/${file%.zst}"; file=${file%.zst} ;;
    *.ko.gz) gzip -dc "$path" >"$work/modules/${file%.gz}"; file=${file%.gz} ;;
    *) cp "$path" "$work/modules/" ;;
  esac
  echo "$file" >>"$work/modules/order"
done <"$work/order"
rm "$work/order"
install -m 0755 "$here/initramfs-init.sh" "$work/init"
(cd "$work" && find . -print0 | sort -z | cpio --null -o -H newc --quiet) | gzip -1 >"$output"
