# shellcheck shell=bash
# What the guest scenarios share: the witness keyboard, a normal user, kantrell's runs, and the
# view of a Wayland client. Sourced by guest-session.sh.

readonly KEY_NUMLOCK=69 KEY_CAPSLOCK=58
readonly USER_ID=4242
readonly BOUND_MS=20000  # what any state change may take to show, on a slow emulated machine

leds() { "$WITNESS" leds; }
# The end of a log, into the results, for a session that did not start.
record_tail() {
  # shellcheck disable=SC2154 # results is set by guest-session.sh
  tail -n 20 "$1" >>"$results"
}
wait_leds() { "$WITNESS" wait-leds "$1" "$BOUND_MS"; }

# Until a compositor has the emulated keyboard's event node open: from then on its key presses
# reach the compositor (it reads them from its own queue of the device's events). With a
# process name, until that process has it (logind keeps the keyboards of its seat open too).
wait_keyboard_taken() {
  local node fds
  node=$(grep -l 'AT Translated Set 2 keyboard' /sys/class/input/event*/device/name | head -n 1)
  node=/dev/input/$(basename "$(dirname "$(dirname "$node")")")
  for _ in $(seq $((BOUND_MS / 100))); do
    if [ $# -eq 0 ]; then
      fds=(/proc/[0-9]*/fd)
    else
      mapfile -t fds < <(pgrep -x "$1" | sed 's|.*|/proc/&/fd|')
    fi
    [ ${#fds[@]} -gt 0 ] && find "${fds[@]}" -lname "$node" 2>/dev/null | grep -q . && return 0
    sleep 0.1
  done
  say "no compositor opened $node"
}

# set_state "NUM CAPS": presses the emulated keyboard's keys, one at a time, until its LEDs show
# that state. One at a time: under wlroots a press can change the other key too (the keyboard
# group takes the pressing keyboard's own state), so each press starts from what the LEDs show.
set_state() {
  local want=$1 now num caps
  for _ in 1 2 3 4 5 6; do
    now=$(leds)
    read -r num caps _ <<<"$now"
    if [ "$num" != "${want% *}" ]; then
      "$WITNESS" tap "$KEY_NUMLOCK"
    elif [ "$caps" != "${want#* }" ]; then
      "$WITNESS" tap "$KEY_CAPSLOCK"
    else
      return 0
    fi
    "$WITNESS" wait-change "$now" "$BOUND_MS" >/dev/null || break
  done
  say "could not set the state $want: $(leds)"
}

# A normal user for compositors that refuse root, with its runtime directory.
make_user() {
  echo "guest:x:$USER_ID:$USER_ID::/run/guest-home:/bin/bash" >>/etc/passwd
  echo "guest:x:$USER_ID:" >>/etc/group
  mkdir -p /run/guest-home "/run/user/$USER_ID"
  chown "$USER_ID:$USER_ID" /run/guest-home "/run/user/$USER_ID"
  chmod 700 "/run/user/$USER_ID"
}
as_user() {
  setpriv --reuid="$USER_ID" --regid="$USER_ID" --clear-groups \
    env HOME=/run/guest-home XDG_RUNTIME_DIR="/run/user/$USER_ID" "$@"
}

# For compositors that open the GPU and the keyboards only through logind (mutter): hands the
# machine over to systemd, which runs guest-session.sh again as a service once udev, D-Bus and
# logind are up; the service powers the machine off however it ends. Runs as the first process.
hand_over_to_systemd() {
  make_user
  echo "guest:*:19000:0:99999:7:::" >>/etc/shadow  # pam_unix wants the account's entry
  # No getty on the session's console: it would take the terminal and hang the session up.
  mkdir -p /etc/systemd/logind.conf.d
  printf '[Login]\nNAutoVTs=0\nReserveVT=0\n' >/etc/systemd/logind.conf.d/guest.conf
  # The host's /tmp, seen through the overlay, is left as it is: emptying it costs many seconds.
  : >/etc/tmpfiles.d/tmp.conf
  cat >/etc/systemd/system/guest.target <<UNIT
[Unit]
Description=kantrell guest scenario
Requires=guest-scenario.service
UNIT
  cat >/etc/systemd/system/guest-scenario.service <<UNIT
[Unit]
Wants=dbus.service systemd-logind.service
After=dbus.service systemd-logind.service systemd-udev-trigger.service
[Service]
Type=oneshot
Environment=GUEST_UNDER_SYSTEMD=1
ExecStart=/bin/bash $HERE/guest-session.sh
ExecStopPost=/bin/sh -c 'sync; echo o >/proc/sysrq-trigger'
StandardOutput=journal+console
StandardError=journal+console
UNIT
  say "handing over to systemd at $(uptime_s) s"
  exec /lib/systemd/systemd --unit=guest.target
}

# start_login_session UNIT COMMAND...: COMMAND as the normal user in a logind session of its own
# on the second console, brought to the front, as a display manager starts a desktop; output in
# /run/UNIT.log.
start_login_session() {
  local unit=$1
  shift
  busybox chvt 2
  systemd-run --quiet --unit="$unit" -p PAMName=login -p User=guest -p TTYPath=/dev/tty2 \
    -p StandardInput=tty -p StandardOutput="file:/run/$unit.log" -p StandardError=inherit \
    -E XDG_SESSION_TYPE=wayland "$@"
}

# wait_for_socket PATH: until a compositor's socket exists.
wait_for_socket() {
  for _ in $(seq 600); do
    [ -S "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# run_kantrell NAME [env...] -- WORDS...: runs kantrell, records its exit code and standard error.
run_kantrell() {
  local name=$1
  shift
  local start end
  start=$(date +%s%N)
  "$@" >"/run/$name.out" 2>"/run/$name.err"
  echo $? >"/run/$name.code"
  end=$(date +%s%N)
  echo $(((end - start) / 1000000)) >"/run/$name.ms"
  say "run $name: exit $(cat "/run/$name.code") in $(cat "/run/$name.ms") ms; stderr: $(tr '\n' ' ' <"/run/$name.err")"
}

# The Wayland client's view: the locked modifiers of the last wl_keyboard.modifiers event wev
# printed, as "NUM CAPS" (Mod2 is Num Lock, Lock is Caps Lock).
client_view() {
  local locked
  locked=$(grep -o 'locked: [0-9A-Fa-f]*' "$1" | tail -n 1 | awk '{print $2}')
  [ -n "$locked" ] || { echo "none"; return; }
  local mask=$((16#$locked))
  echo "$(((mask & 16) ? 1 : 0)) $(((mask & 2) ? 1 : 0))" | sed 's/1/on/g; s/0/off/g'
}
# wait_client LOG "NUM CAPS": until the client saw that state, at most BOUND_MS; prints the view.
wait_client() {
  local view
  for _ in $(seq $((BOUND_MS / 100))); do
    view=$(client_view "$1")
    [ "$view" = "$2" ] && break
    sleep 0.1
  done
  echo "$view"
}

# case_words NAME "NUM CAPS" WORDS "NUM CAPS" [CLIENT_LOG] [env...]: from a state, kantrell with the
# words, then the state the emulated keyboard (and the client) must show.
case_words() {
  local name=$1 from=$2 words=$3 want=$4 client=$5
  shift 5
  set_state "$from"
  # shellcheck disable=SC2086 # the words are split on purpose
  run_kantrell "$name" "$@" "$KANTRELL" $words
  check "$name-exit" 0 "$(cat "/run/$name.code")"
  check "$name-keyboard" "$want off" "$(wait_leds "$want off")"
  if [ -n "$client" ]; then check "$name-client" "$want" "$(wait_client "$client" "$want")"; fi
}

# No virtual keyboard is left behind once kantrell has ended.
check_no_device() {
  check "$1-no-device" 0 "$(grep -c 'kantrell virtual keyboard' /proc/bus/input/devices)"
}

# time_pickups NAME [env...]: three pick-ups of a new keyboard by the compositor, timed by the
# witness (run as env says), for the benchmark.
time_pickups() {
  local name=$1
  shift
  for _ in 1 2 3; do
    "$@" "$WITNESS" pickup >/run/pickup.txt 2>&1 || true
    say "bench $name pickup_ms $(cat /run/pickup.txt)"
  done
}

# compositor_cases NAME CLIENT_LOG [env...]: what every session whose user runs kantrell is
# checked for: the pick-ups timed, Num Lock and Caps Lock both ways and both on, each run's time
# to a confirmed state, no keyboard left behind, Scroll Lock left alone.
compositor_cases() {
  local name=$1 client=$2
  shift 2
  time_pickups "$name" "$@"
  case_words on-x-off "off on" "on x off" "on off" "$client" "$@"
  say "bench $name kantrell_ms $(cat /run/on-x-off.ms)"
  check_no_device on-x-off
  case_words off-x-on "on off" "off x on" "off on" "$client" "$@"
  say "bench $name kantrell_ms $(cat /run/off-x-on.ms)"
  case_words on-on-on "off off" "on on on" "on on" "$client" "$@"
  say "bench $name kantrell_ms $(cat /run/on-on-on.ms)"
  # Scroll Lock is left alone: nothing in the session locks it.
  check scroll-left-alone "on on off" "$(leds)"
}
