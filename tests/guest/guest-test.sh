#!/usr/bin/env bash
# Boots an emulated machine and runs one scenario of kantrell in it, installed from its Debian
# package as a user installs it; asserts on what the guest recorded.
#   guest-test.sh BUILD_DIR TIER SCENARIO
# TIER 12: Debian's kernel of this machine over this machine's own root (Debian 12), read-only
# under a tmpfs overlay. TIER 13: Debian 13's kernel over the Debian 13 root that
# make-debian13-root.sh makes (in BUILD_DIR/guest, or in $KANTRELL_GUEST_CACHE when set), the same
# way. SCENARIO: a compositor (kwin, mutter, sway, labwc, weston) or console.
# What the guest runs (kantrell's package, the witness, the scripts) is copied into a fresh folder
# of its own, shared with the guest read-only: the guest's users reach it wherever the checkout
# lies. KANTRELL_GUEST_ACCEL picks QEMU's accelerator (default tcg: software emulation, which works
# wherever QEMU does; kvm only where /dev/kvm can run a guest).
set -euo pipefail
build=$(cd "$1" && pwd)
tier=$2
scenario=$3
here=$(cd "$(dirname "$0")" && pwd)

command -v qemu-system-x86_64 >/dev/null ||
  { echo "guest: no QEMU here (package qemu-system-x86): the guest tier cannot run" >&2; exit 1; }
[ -f "$here/scenario-$scenario.sh" ] || { echo "guest: no scenario $scenario" >&2; exit 1; }
state=$build/guest
mkdir -p "$state"
case $tier in
  12) root=/ ;;
  13)
    root=${KANTRELL_GUEST_CACHE:-$state}/debian13-root
    "$here/make-debian13-root.sh" "$root"
    ;;
  *) echo "guest: no tier $tier (12 or 13)" >&2; exit 1 ;;
esac
kernel=$(find "$root/boot" -maxdepth 1 -name 'vmlinuz-*-amd64' | sort -V | tail -n 1)
[ -n "$kernel" ] ||
  { echo "guest: no Debian kernel in $root/boot (package linux-image-amd64): the guest tier cannot run" >&2; exit 1; }
version=${kernel##*/vmlinuz-}
[ -d "$root/lib/modules/$version" ] || { echo "guest: no modules for $version in $root" >&2; exit 1; }

name=$tier-$scenario
initrd=$state/initrd-$version.gz
# Made anew each time (well under a second), so that it never lags behind its scripts.
"$here/make-initramfs.sh" "$root" "$version" "$initrd"

# The package as a release builds it, made once per build of kantrell.
deb=$("$here/make-package.sh" "$build" "$state/package")

# Everything the guest runs, in a folder nobody else writes, that any user of the guest reads.
stage=$(mktemp -d "${TMPDIR:-/tmp}/kantrell-guest.XXXXXX")
results=$(mktemp -d "$state/$name.XXXXXX")
trap 'rm -rf "$stage" "$results"' EXIT
install -m 0644 "$deb" "$here"/guest-*.sh "$here"/scenario-*.sh "$stage/"
install -m 0755 "$build/bin/guest_witness" "$stage/"
# The checkout and the build tree are hidden in the guest (the Debian 12 guest's root is this
# machine's), so that nothing the guest runs can come to depend on them again.
source_dir=$(cd "$here/../.." && pwd)
cat >"$stage/params" <<PARAMS
SCENARIO=$scenario
TIER=$tier
HIDDEN=($(printf '%q ' "$source_dir" "$build"))
PARAMS
chmod 0755 "$stage"
: >"$results/log"

start=$(date +%s)
status=0
timeout 1500 qemu-system-x86_64 -accel "${KANTRELL_GUEST_ACCEL:-tcg}" \
  -cpu max,-avx,-avx2,-avx512f -m 3072 -smp 2 \
  -nodefaults -no-reboot -display none -serial "file:$state/$name-serial.log" \
  -device virtio-gpu-pci -vga none \
  -kernel "$kernel" -initrd "$initrd" \
  -append "console=ttyS0 quiet panic=-1" \
  -virtfs "local,path=$root,mount_tag=root,security_model=none,readonly=on,multidevs=remap" \
  -virtfs "local,path=$stage,mount_tag=stage,security_model=none,readonly=on" \
  -virtfs "local,path=$results,mount_tag=results,security_model=none" || status=$?
cp "$results/log" "$state/$name-results.log"
[ -f "$results/journal.txt" ] && cp "$results/journal.txt" "$state/$name-journal.log"
rm -rf "$state/$name-session"
for folder in "$results"/session-*; do
  [ -d "$folder" ] && cp -r "$folder" "$state/$name-session"
done
cat "$results/log"
echo "guest: $name took $(($(date +%s) - start)) s (QEMU exit $status)"

# The table's cases that failed, and its counts, last.
grep -E '^(case FAILED|table) ' "$results/log" || true

fail() { echo "guest: $name: $*" >&2; tail -n 40 "$state/$name-serial.log" >&2; exit 1; }
grep -q '^end at' "$results/log" || fail "the guest did not finish"
grep -q '^check ' "$results/log" || fail "the guest checked nothing"
! grep -q '^check .* FAILED' "$results/log" || fail "$(grep -c '^check .* FAILED' "$results/log") check(s) failed"
echo "guest: $name: $(grep -c '^check .* ok' "$results/log") checks passed"
