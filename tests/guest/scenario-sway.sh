# shellcheck shell=bash
# sway (wlroots) as a normal user through seatd, on a headless output with libinput's keyboards.
scenario_sway() {
  make_user
  chgrp "$USER_ID" /dev/uinput
  chmod 660 /dev/uinput
  seatd -g guest >/run/seatd.log 2>&1 &
  wait_for_socket /run/seatd.sock || { say "seatd did not start: $(tr '\n' ' ' </run/seatd.log)"; return; }
  local runtime=/run/user/$USER_ID
  (cd /run/guest-home && as_user WLR_BACKENDS=headless,libinput WLR_RENDERER=pixman \
    LIBSEAT_BACKEND=seatd WLR_LIBINPUT_NO_DEVICES=1 sway -c /dev/null >/run/sway.log 2>&1 &)
  wait_for_socket "$runtime/wayland-1" || { say "sway did not start"; record_tail /run/sway.log; return; }
  say "sway up at $(uptime_s) s"
  local session=(as_user WAYLAND_DISPLAY=wayland-1)
  ("${session[@]}" stdbuf -oL wev -f wl_keyboard:modifiers >/run/wev.log 2>&1 &)
  # The client has the keyboard once it has seen its first modifiers.
  wait_keyboard_taken
  set_state "on off"
  wait_client /run/wev.log "on off" >/dev/null

  compositor_cases sway /run/wev.log "${session[@]}"

  # Without WAYLAND_DISPLAY (as from sudo or cron) the X server on DISPLAY is sway's Xwayland:
  # kantrell must still press its keys where the compositor takes them.
  # sway listens on the X socket and starts Xwayland for the first X client.
  local display
  display=:$(find /tmp/.X11-unix -name 'X*' -printf '%f\n' | sed 's/^X//' | head -n 1)
  # What marks it as Xwayland: Debian 12's Xwayland 22.1 has no XWAYLAND extension yet, but its
  # screen makes the _XWAYLAND_* atoms at start-up, and RandR names its outputs XWAYLANDn.
  as_user DISPLAY="$display" xdpyinfo -queryExtensions >/run/xdpyinfo.txt 2>&1 || true
  as_user DISPLAY="$display" xlsatoms >/run/xlsatoms.txt 2>&1 || true
  say "Xwayland on $display: extension XWAYLAND $(grep -c 'XWAYLAND ' /run/xdpyinfo.txt)," \
    "atoms $(grep -o '_XWAYLAND[A-Z_]*' /run/xlsatoms.txt | tr '\n' ' ')"
  case_words xwayland-only "on on" "off x off" "off off" /run/wev.log as_user DISPLAY="$display"
}
