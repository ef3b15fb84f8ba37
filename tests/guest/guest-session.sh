#!/bin/bash
# The guest's first process once the host's root is mounted: the kernel's input layer with udev,
# then one scenario (sway, weston, mutter, console) that runs the real kantrell and records what
# the emulated keyboard and a Wayland client show, then power off. Its results go to the writable
# share the host reads (/results): "check NAME EXPECTED OBSERVED" lines and a closing "end".
set -u
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
# Run again by systemd (see hand_over_to_systemd), everything is mounted already.
if [ -z "${GUEST_UNDER_SYSTEMD:-}" ]; then
  mount -t proc proc /proc
  mount -t sysfs sysfs /sys
  mount -t tmpfs -o mode=0755 tmpfs /run
  mkdir -p /dev/pts /dev/shm /results
  mount -t devpts devpts /dev/pts
  mount -t tmpfs tmpfs /dev/shm
  # X servers of the guest only: the host's sockets and locks stay out of sight.
  mkdir -p /tmp/.X11-unix
  mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
  mount -t 9p -o trans=virtio,version=9p2000.L results /results
fi

power_off() {
  sync
  echo o >/proc/sysrq-trigger
  exec sleep infinity
}

# shellcheck source=/dev/null
. /results/params  # KANTRELL, WITNESS, SCENARIO, HERE
results=/results/log
say() { echo "$*" >>"$results"; echo "guest $(uptime_s): $*"; }
failures=0
# check NAME EXPECTED OBSERVED
check() {
  if [ "$2" = "$3" ]; then say "check $1 ok: $3"; else say "check $1 FAILED: expected '$2', saw '$3'"; failures=$((failures + 1)); fi
}
uptime_s() { cut -d' ' -f1 /proc/uptime; }

# shellcheck source=tests/guest/guest-lib.sh
. "$HERE/guest-lib.sh"

if [ -n "${GUEST_UNDER_SYSTEMD:-}" ]; then
  say "systemd up at $(uptime_s) s"
else
  say "booted at $(uptime_s) s, scenario $SCENARIO"
  # mutter's native backend takes the GPU and the keyboards only from a logind session.
  [ "$SCENARIO" = mutter ] && hand_over_to_systemd
  /lib/systemd/systemd-udevd --daemon >/dev/null 2>&1
fi
udevadm trigger --action=add --subsystem-match=input --subsystem-match=misc \
  --subsystem-match=drm --subsystem-match=graphics --subsystem-match=tty
modprobe evdev
modprobe uinput
udevadm settle --timeout=120
say "input ready at $(uptime_s) s"

# shellcheck source=/dev/null
. "$HERE/scenario-$SCENARIO.sh"
"scenario_$SCENARIO"
say "failures $failures"
say "end at $(uptime_s) s"
power_off
