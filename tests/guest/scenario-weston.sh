# shellcheck shell=bash
# weston with its DRM backend on the emulated virtio GPU, as a normal user in a logind session on
# the second console (weston 14 through libseat's logind backend, weston 10 through its logind
# launcher).
scenario_weston() {
  set_compositor weston
  say "$(weston --version 2>&1)"
  if [ "$TIER" = 12 ]; then
    start_session weston -- weston --backend=drm-backend.so --use-pixman --idle-time=0 \
      --socket="$WAYLAND_NAME"
  else
    start_session weston LIBSEAT_BACKEND=logind -- weston --backend=drm --renderer=pixman \
      --idle-time=0 --socket="$WAYLAND_NAME"
  fi
  session_up weston || return
  compositor_checks
  check_other_user_refused

  # The service says why it refused.
  check "$COMPOSITOR other-user: says why" 1 \
    "$(grep -c '^kantrell: the lock-key service sets the keys only for the user of the active session' /run/other.err)"

  # A key held down on the physical keyboard is left alone (the service reads the keys as root).
  set_state "off off"
  "$WITNESS" down "$KEY_CAPSLOCK"
  wait_leds "off on off" >/dev/null
  WAYLAND_DISPLAY=$WAYLAND_NAME "$KANTRELL" on x off >/run/held.out 2>/run/held.err
  check "$COMPOSITOR held: exit" 0 "$?"
  "$WITNESS" up "$KEY_CAPSLOCK"
  check "$COMPOSITOR held: keyboard" "on on off" "$(wait_leds "on on off")"

  # Killed while it waits: nothing is asked, made or pressed before the wait is over.
  set_state "off off"
  wait_client "off off"
  local seen id
  seen=$(client_event_count)
  kantrell_request on on on 600
  # shellcheck disable=SC2154 # set by kantrell_request
  id=$request
  session_send "$id"
  pause 2
  client_update
  check "$COMPOSITOR waiting: virtual keyboards" 0 "$(virtual_keyboards)"
  check "$COMPOSITOR waiting presses nothing" "$seen" "$(client_event_count)"
  pkill -KILL -u "$USER_ID" -x kantrell
  session_wait "$id" >/dev/null
  check "$COMPOSITOR killed: keyboard" "off off off" "$(wait_leds "off off off")"
  stop_session
}
