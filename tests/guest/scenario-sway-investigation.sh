# shellcheck shell=bash
# Not a test: a record of how sway answers kantrell's presses from Num Lock and Caps Lock on, with
# sway on its headless backend (as the Debian 12 tier ran it until now: the console keeps the
# keyboard) and on its DRM backend (sway takes the console, as in a user's session). Every LED
# event that passes through kantrell's virtual keyboard is written down, whoever wrote it.
#   guest-test.sh BUILD_DIR 13 sway-investigation
investigation_runs() {
  local backend=$1 run words code
  shift
  for run in 1 2 3 4 5 6; do
    for words in "off x on" "off x x"; do
      set_state "on on"
      "$WITNESS" record-leds 'kantrell virtual keyboard' >/run/leds.txt &
      local recorder=$!
      until_ms 5000 recorder_listening /run/leds.txt
      # shellcheck disable=SC2086 # the words are split on purpose
      "$@" "$KANTRELL" $words >/run/run.out 2>/run/run.err
      code=$?
      pause 0.5
      kill -TERM "$recorder"
      wait "$recorder"
      say "investigation $backend run $run [on on] kantrell $words: exit $code," \
        "LEDs after $(leds), mode of the console in front $(kbd_mode -C /dev/tty0 2>&1)" \
        "$(tr '\n' ' ' </run/run.err)"
      record_file /run/leds.txt
    done
  done
}

scenario_sway-investigation() {
  set_compositor sway
  start_seatd || return
  # As the Debian 12 tier started it: headless output, libinput's keyboards through seatd, the
  # user's program started from outside any session.
  mkdir -p "/run/user/$USER_ID"
  chown "$USER_ID:$USER_ID" "/run/user/$USER_ID"
  chmod 700 "/run/user/$USER_ID"
  local as_user=(setpriv --reuid="$USER_ID" --regid="$USER_ID" --clear-groups
    env HOME="/home/$USER_NAME" XDG_RUNTIME_DIR="/run/user/$USER_ID")
  (cd "/home/$USER_NAME" && "${as_user[@]}" WLR_BACKENDS=headless,libinput WLR_RENDERER=pixman \
    LIBSEAT_BACKEND=seatd WLR_LIBINPUT_NO_DEVICES=1 sway -c /dev/null >/run/sway.log 2>&1 &)
  wait_for_socket "/run/user/$USER_ID/$WAYLAND_NAME" || { record_tail /run/sway.log; return; }
  wait_keyboard_taken sway
  investigation_runs headless "${as_user[@]}" WAYLAND_DISPLAY="$WAYLAND_NAME"
  pkill -u "$USER_ID" -x sway
  until_ms "$BOUND_MS" no_user_processes
  rm -rf "/run/user/$USER_ID"

  start_session sway WLR_RENDERER=pixman LIBSEAT_BACKEND=seatd -- sway -c /dev/null
  session_up sway || return
  investigation_runs drm "${as_user[@]}" WAYLAND_DISPLAY="$WAYLAND_NAME"
  stop_session
}
