# shellcheck shell=bash
# mutter (GNOME's compositor) with its native backend on the emulated virtio GPU, as a normal
# user in a logind session on the second console, as GDM starts it; libinput's keyboards and
# Xwayland. It renders through Mesa's software renderer, whose code generation must not use AVX
# under QEMU's emulation (the guest's processor has none).
scenario_mutter() {
  set_compositor mutter
  say "$(mutter --version 2>&1 | head -n 1)"
  start_session mutter -- dbus-run-session -- mutter --wayland --display-server \
    --wayland-display="$WAYLAND_NAME"
  session_up mutter x_display_answers || return
  compositor_checks
  check_other_user_refused

  # With only DISPLAY and XAUTHORITY, as a GNOME session hands them to X clients: the X server
  # is mutter's Xwayland, and the keys must still be pressed where mutter takes them.
  local auth
  auth=$(xwayland_auth)
  set_state "on on"
  check "$COMPOSITOR xwayland-only: exit" 0 \
    "$(session_run "exec env -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE DISPLAY=:0 XAUTHORITY=$auth $KANTRELL off x off")"
  shift_tap
  check "$COMPOSITOR xwayland-only: keyboard" "off off off" "$(wait_leds "off off off" 5000)"
  stop_session
}

# mutter takes its keyboards as soon as its socket is there, but while it goes on to open its X
# display (Xwayland, some seconds later under emulation), mutter 43 can take a Num Lock press into
# the state it lights the LEDs from and not into the one it tells its clients, and the two then
# differ for the rest of the session: so it went in six of nine sessions whose first presses came
# then, and in none of three whose first press waited until the X display answered.
x_display_answers() {
  local auth
  auth=$(xwayland_auth)
  [ -n "$auth" ] &&
    [ "$(session_run "exec env DISPLAY=:0 XAUTHORITY=$auth timeout 10 xset q >/dev/null")" = 0 ]
}

# The authority file mutter makes for its X display; empty before there is one.
xwayland_auth() {
  find "/run/user/$USER_ID" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -n 1
}
