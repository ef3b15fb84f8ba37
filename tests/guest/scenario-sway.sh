# shellcheck shell=bash
# sway (wlroots) as a display manager with seatd starts it: a normal user's session on the
# second console, the DRM backend on the emulated virtio GPU through seatd, libinput's keyboards,
# Xwayland.
scenario_sway() {
  set_compositor sway
  say "$(sway --version)"
  start_seatd || return
  start_session sway WLR_RENDERER=pixman LIBSEAT_BACKEND=seatd -- sway -c /dev/null
  session_up sway || return
  compositor_checks
  check_other_user_refused

  # Without WAYLAND_DISPLAY or XDG_SESSION_TYPE (as from sudo or cron) the X server on DISPLAY
  # is sway's Xwayland, which it starts for the first X client: kantrell must still press its
  # keys where the compositor takes them.
  local display
  display=:$(find /tmp/.X11-unix -name 'X*' -printf '%f\n' | sed 's/^X//' | head -n 1)
  set_state "on on"
  check "$COMPOSITOR xwayland-only: exit" 0 \
    "$(session_run "exec env -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE DISPLAY=$display $KANTRELL off x off")"
  shift_tap
  check "$COMPOSITOR xwayland-only: keyboard" "off off off" "$(wait_leds "off off off" 5000)"
  stop_session
}
