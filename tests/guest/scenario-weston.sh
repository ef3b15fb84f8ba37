# shellcheck shell=bash
# weston 10 with its DRM backend on the emulated virtio GPU, as root (it has no seatd launcher).
scenario_weston() {
  modprobe virtio_gpu
  udevadm settle --timeout=120
  export XDG_RUNTIME_DIR=/run/user/0
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  weston --backend=drm-backend.so --use-pixman --tty=1 --idle-time=0 --socket=wayland-1 \
    >/run/weston.log 2>&1 &
  wait_for_socket "$XDG_RUNTIME_DIR/wayland-1" ||
    { say "weston did not start"; record_tail /run/weston.log; return; }
  say "weston up at $(uptime_s) s"
  export WAYLAND_DISPLAY=wayland-1
  (stdbuf -oL wev -f wl_keyboard:modifiers >/run/wev.log 2>&1 &)
  wait_keyboard_taken
  set_state "on off"
  wait_client /run/wev.log "on off" >/dev/null

  time_pickups weston

  case_words on-x-off "off on" "on x off" "on off" /run/wev.log
  say "bench weston kantrell_ms $(cat /run/on-x-off.ms)"
  check_no_device on-x-off
  case_words off-x-on "on off" "off x on" "off on" /run/wev.log
  say "bench weston kantrell_ms $(cat /run/off-x-on.ms)"
  # Keys the words leave alone keep their state; so do keys already as asked.
  case_words nothing-asked "on on" "x x x" "on on" /run/wev.log
  case_words as-asked "off on" "off x on" "off on" /run/wev.log
  check scroll-left-alone "off on off" "$(leds)"
  case_words scroll-on "off off" "x on x" "off off" /run/wev.log

  # A key held down on the physical keyboard is left alone (root reads its keys).
  set_state "off off"
  "$WITNESS" down "$KEY_CAPSLOCK"
  wait_leds "off on off" >/dev/null
  run_kantrell held "$KANTRELL" on x off
  "$WITNESS" up "$KEY_CAPSLOCK"
  check held-exit 0 "$(cat /run/held.code)"
  check held-keyboard "on on off" "$(wait_leds "on on off")"

  # Killed while it waits: the kernel removes its keyboard, and with it any key it held.
  set_state "off off"
  # The LEDs can change before the client prints the modifiers of the last tap: counted once it has.
  wait_client /run/wev.log "off off" >/dev/null
  local seen
  seen=$(grep -c 'locked: ' /run/wev.log)
  "$KANTRELL" on on on 600 &
  local pid=$!
  # Its keyboard is there, taken by weston, before the wait; nothing is pressed until the wait
  # is over.
  for _ in $(seq $((BOUND_MS / 100))); do
    grep -q 'kantrell virtual keyboard' /proc/bus/input/devices && break
    sleep 0.1
  done
  grep -q 'kantrell virtual keyboard' /proc/bus/input/devices || say "no kantrell keyboard to kill"
  sleep 1
  check waiting-presses-nothing "$seen" "$(grep -c 'locked: ' /run/wev.log)"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null
  check_no_device killed
  check killed-keyboard "off off off" "$(wait_leds "off off off")"

  # Without access to /dev/uinput: one line that says how to grant it, nothing changed.
  make_user
  set_state "off on"
  run_kantrell no-access as_user WAYLAND_DISPLAY=wayland-1 "$KANTRELL" on x off
  check no-access-exit 1 "$(cat /run/no-access.code)"
  check no-access-says "1" "$(grep -c '^kantrell: no access to /dev/uinput.*udev' /run/no-access.err)"
  check no-access-one-line "1" "$(wc -l <"/run/no-access.err")"
  check no-access-keyboard "off on off" "$(leds)"
}
