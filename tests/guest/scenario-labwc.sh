# shellcheck shell=bash
# labwc (wlroots) as a display manager with seatd starts it: a normal user's session on the
# second console, the DRM backend on the emulated virtio GPU through seatd, libinput's keyboards.
scenario_labwc() {
  set_compositor labwc
  say "$(labwc --version 2>&1)"
  start_seatd || return
  start_session labwc WLR_RENDERER=pixman LIBSEAT_BACKEND=seatd -- labwc
  session_up labwc || return
  compositor_checks
  check_other_user_refused
  stop_session
}
