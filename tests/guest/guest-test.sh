#!/usr/bin/env bash
# Boots Debian's kernel in QEMU over this machine's own root (read-only, under a tmpfs overlay)
# and runs one scenario of the real kantrell in it; asserts on what the guest recorded.
#   guest-test.sh BUILD_DIR SCENARIO      (sway, weston, mutter or console)
# KANTRELL_GUEST_ACCEL picks QEMU's accelerator (default tcg: software emulation, which works
# wherever QEMU does; kvm only where /dev/kvm can run a guest).
set -euo pipefail
build=$(cd "$1" && pwd)
scenario=$2
here=$(cd "$(dirname "$0")" && pwd)

command -v qemu-system-x86_64 >/dev/null ||
  { echo "guest: no QEMU here (package qemu-system-x86): the guest tier cannot run" >&2; exit 1; }
kernel=$(find /boot -maxdepth 1 -name 'vmlinuz-*-amd64' | sort -V | tail -n 1)
[ -n "$kernel" ] ||
  { echo "guest: no Debian kernel in /boot (package linux-image-amd64): the guest tier cannot run" >&2; exit 1; }
version=${kernel#/boot/vmlinuz-}
[ -d "/lib/modules/$version" ] || { echo "guest: no modules for $version" >&2; exit 1; }
case "$build$here" in *[[:space:]]*) echo "guest: paths with blanks cannot go on the kernel command line" >&2; exit 1 ;; esac

state=$build/guest
mkdir -p "$state"
initrd=$state/initrd-$version.gz
# Made anew each time (well under a second), so that it never lags behind its scripts.
"$here/make-initramfs.sh" "$version" "$initrd"

results=$(mktemp -d "$state/$scenario.XXXXXX")
trap 'rm -rf "$results"' EXIT
cat >"$results/params" <<PARAMS
KANTRELL=$build/bin/kantrell
WITNESS=$build/bin/guest_witness
SCENARIO=$scenario
HERE=$here
PARAMS
: >"$results/log"

start=$(date +%s)
status=0
timeout 900 qemu-system-x86_64 -accel "${KANTRELL_GUEST_ACCEL:-tcg}" -m 2048 -smp 2 \
  -nodefaults -no-reboot -display none -serial "file:$state/$scenario-serial.log" \
  -device virtio-gpu-pci -vga none \
  -kernel "$kernel" -initrd "$initrd" \
  -append "console=ttyS0 quiet panic=-1 guest_script=$here/guest-session.sh" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$results,mount_tag=results,security_model=none" || status=$?
cp "$results/log" "$state/$scenario-results.log"
cat "$results/log"
echo "guest: $scenario took $(($(date +%s) - start)) s (QEMU exit $status)"

fail() { echo "guest: $scenario: $*" >&2; tail -n 40 "$state/$scenario-serial.log" >&2; exit 1; }
grep -q '^end at' "$results/log" || fail "the guest did not finish"
grep -q '^check ' "$results/log" || fail "the guest checked nothing"
! grep -q '^check .* FAILED' "$results/log" || fail "$(grep -c '^check .* FAILED' "$results/log") check(s) failed"
echo "guest: $scenario: $(grep -c '^check .* ok' "$results/log") checks passed"
