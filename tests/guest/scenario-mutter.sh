# shellcheck shell=bash
# mutter 43 (GNOME's compositor) with its native backend on the emulated virtio GPU, as a normal
# user in a logind session on the second console, as GDM starts it; libinput's keyboards and
# Xwayland. Runs under systemd (see hand_over_to_systemd).
scenario_mutter() {
  modprobe virtio_gpu
  udevadm settle --timeout=120
  chgrp "$USER_ID" /dev/uinput
  chmod 660 /dev/uinput
  start_login_session mutter dbus-run-session -- mutter --wayland --display-server \
    --wayland-display=wayland-1
  local runtime=/run/user/$USER_ID
  wait_for_socket "$runtime/wayland-1" || { say "mutter did not start"; record_tail /run/mutter.log; return; }
  say "mutter up at $(uptime_s) s: $(grep -o 'using mutter [0-9.]*' /run/mutter.log)"
  local session=(as_user WAYLAND_DISPLAY=wayland-1)
  ("${session[@]}" stdbuf -oL wev -f wl_keyboard:modifiers >/run/wev.log 2>&1 &)
  wait_keyboard_taken mutter
  set_state "on off"
  wait_client /run/wev.log "on off" >/dev/null

  compositor_cases mutter /run/wev.log "${session[@]}"
  case_words nothing-asked "on on" "x x x" "on on" /run/wev.log "${session[@]}"

  # With only DISPLAY and XAUTHORITY, as a GNOME session hands them to X clients: the X server
  # is mutter's Xwayland, and the keys must still be pressed where mutter takes them.
  local auth
  auth=$(find "$runtime" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -n 1)
  case_words xwayland-only "on on" "off x off" "off off" /run/wev.log \
    as_user DISPLAY=:0 XAUTHORITY="$auth"
}
