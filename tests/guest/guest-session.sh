#!/bin/bash
# The guest's first process once its root is mounted: prepares the machine (its users, units and
# rules, in the tmpfs overlay) and hands it over to systemd, which runs this script again as a
# service once udev, D-Bus and logind are up. The service installs kantrell's package, runs one
# scenario and powers the machine off however it ends. Results go to the writable share the host
# reads (/results): "check NAME ok|FAILED" lines and a closing "end".
set -u
export PATH=/usr/sbin:/usr/bin:/sbin:/bin

# shellcheck source=/dev/null
. /guest/params  # SCENARIO, TIER, HIDDEN
results=/results/log
# Without starting a process: each start costs tens of milliseconds in the emulated machine.
say() {
  local up=
  read -r up _ 2>/dev/null </proc/uptime
  echo "$*" >>"$results"
  echo "guest $up: $*"
}
uptime_s() {
  local up=
  read -r up _ 2>/dev/null </proc/uptime
  echo "$up"
}

# shellcheck source=tests/guest/guest-lib.sh
. /guest/guest-lib.sh

if [ -z "${GUEST_UNDER_SYSTEMD:-}" ]; then
  say "booted Debian $TIER, scenario $SCENARIO"
  hand_over_to_systemd
fi

say "systemd up at $(uptime_s) s"
udevadm trigger --action=add --subsystem-match=input --subsystem-match=misc \
  --subsystem-match=drm --subsystem-match=graphics --subsystem-match=tty
modprobe evdev
modprobe uinput
modprobe virtio_gpu
udevadm settle --timeout=120
say "input ready at $(uptime_s) s"
# X servers of the guest only: the host's sockets (Debian 12 shares its /tmp) stay out of sight.
mkdir -p /tmp/.X11-unix
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
install_package

# shellcheck source=/dev/null
. "/guest/scenario-$SCENARIO.sh"
"scenario_$SCENARIO"
report_counts
journalctl -b --no-pager -o short-monotonic >/results/journal.txt 2>&1
say "failures $failures"
say "end at $(uptime_s) s"
