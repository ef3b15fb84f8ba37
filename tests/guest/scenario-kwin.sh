# shellcheck shell=bash
# KWin (KDE Plasma's compositor) as a display manager starts it: a normal user's logind session
# on the second console, the DRM backend on the emulated virtio GPU, libinput's keyboards. Its
# QPainter compositing, as OpenGL through Mesa's software renderer is too slow under emulation.
scenario_kwin() {
  set_compositor kwin
  say "$(kwin_wayland --version 2>&1)"
  start_session kwin KWIN_COMPOSE=Q -- dbus-run-session -- kwin_wayland --drm --no-lockscreen \
    --no-global-shortcuts --socket "$WAYLAND_NAME"
  session_up kwin_wayland || return
  compositor_checks
  check_other_user_refused
  stop_session
}
