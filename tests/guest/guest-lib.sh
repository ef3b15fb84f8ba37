# shellcheck shell=bash
# What the guest scenarios share: the machine handed to systemd, kantrell's package, the witness
# keyboard, a session started as a display manager starts one, kantrell's runs inside it, the
# view of a Wayland client, and the table of cases every compositor runs. Sourced by
# guest-session.sh.

readonly KEY_LEFTSHIFT=42 KEY_NUMLOCK=69
# shellcheck disable=SC2034 # used by the scenarios
readonly KEY_CAPSLOCK=58
readonly USER_NAME=guest USER_ID=4242 OTHER_NAME=other OTHER_ID=4243
readonly BOUND_MS=20000  # what any state change may take to show, on a slow emulated machine
readonly KANTRELL=/usr/bin/kantrell WITNESS=/guest/guest_witness
# The compositor's socket: named so where the compositor takes a name; session_up sets it to the
# socket the compositor made (labwc takes the first free name).
WAYLAND_NAME=wayland-1
failures=0

# check NAME EXPECTED OBSERVED
check() {
  if [ "$2" = "$3" ]; then
    say "check $1 ok: $3"
  else
    say "check $1 FAILED: expected '$2', saw '$3'"
    failures=$((failures + 1))
  fi
}

# --- The machine -----------------------------------------------------------------------------

# The session's user, and a second one who has no session; both without any extra group.
make_users() {
  local name id
  for name in "$USER_NAME:$USER_ID" "$OTHER_NAME:$OTHER_ID"; do
    id=${name#*:}
    name=${name%:*}
    echo "$name:x:$id:$id::/home/$name:/bin/bash" >>/etc/passwd
    echo "$name:x:$id:" >>/etc/group
    echo "$name:*:19000:0:99999:7:::" >>/etc/shadow  # pam_unix wants the account's entry
    mkdir -p "/home/$name"
    chown "$id:$id" "/home/$name"
  done
}

# Runs as the first process: the users, the rules a desktop machine has, and a unit that runs
# guest-session.sh again once systemd has started udev, D-Bus and logind; that unit powers the
# machine off however it ends.
hand_over_to_systemd() {
  mount -t proc proc /proc
  make_users
  local path
  # shellcheck disable=SC2154 # HIDDEN is set by the params file
  for path in "${HIDDEN[@]}"; do
    [ -d "$path" ] && mount -t tmpfs -o ro,mode=0000 tmpfs "$path"
  done
  # No getty on the session's console: it would take the terminal and hang the session up.
  mkdir -p /etc/systemd/logind.conf.d
  printf '[Login]\nNAutoVTs=0\nReserveVT=0\n' >/etc/systemd/logind.conf.d/guest.conf
  # The host's /tmp, seen through the overlay, is left as it is: emptying it costs many seconds.
  [ "$TIER" = 12 ] && : >/etc/tmpfiles.d/tmp.conf
  # Caches that are current already, rebuilt at every boot of a root that never booted before
  # (20 s for the linker's); a journal in memory only.
  local unit
  for unit in ldconfig systemd-journal-catalog-update systemd-update-done systemd-journal-flush; do
    ln -sf /dev/null "/etc/systemd/system/$unit.service"
  done
  # A desktop's user may bring its own session to the front, as a display manager does; logind
  # asks polkit (from systemd 257 on even for one's own session).
  mkdir -p /etc/polkit-1/rules.d
  cat >/etc/polkit-1/rules.d/50-guest.rules <<RULES
polkit.addRule(function(action, subject) {
  if (action.id == "org.freedesktop.login1.chvt" && subject.user == "$USER_NAME")
    return polkit.Result.YES;
});
RULES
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
ExecStart=/bin/bash /guest/guest-session.sh
ExecStopPost=/bin/sh -c 'sync; echo o >/proc/sysrq-trigger'
StandardOutput=journal+console
StandardError=journal+console
UNIT
  say "handing over to systemd at $(uptime_s) s"
  exec /lib/systemd/systemd --unit=guest.target
}

# kantrell as a user installs it: its package, with dpkg, under systemd.
install_package() {
  local deb
  deb=$(find /guest -maxdepth 1 -name 'kantrell_*_amd64.deb' | head -n 1)
  # man-db's index is left as it is, as with man-db/auto-update false (read over 9p by the
  # emulated machine, the Debian 12 host's thousands of pages take minutes).
  rm -f /var/lib/man-db/auto-update
  # This machine's image forbids starting services from maintainer scripts, as container images
  # do; a system a user installs the package on has no such policy.
  rm -f /usr/sbin/policy-rc.d
  if dpkg -i "$deb" >/run/dpkg.log 2>&1; then
    say "installed $(basename "$deb") at $(uptime_s) s"
  else
    say "dpkg -i $(basename "$deb") failed:"
    record_tail /run/dpkg.log
  fi
  check package-installed "$KANTRELL" "$(command -v kantrell)"
  check service-socket-listens "active enabled" \
    "$(systemctl is-active kantrell.socket) $(systemctl is-enabled kantrell.socket)"
  # The session's user reaches what was staged, and runs the installed program.
  local seen
  seen=$(setpriv --reuid="$USER_ID" --regid="$USER_ID" --clear-groups \
    bash -c "test -r /guest/guest-lib.sh && test -x $WITNESS && $KANTRELL --version" 2>&1)
  [[ $seen == "kantrell "[0-9]* ]] && seen=yes
  check staged-for-the-user yes "$seen"
}

# The end of a log, into the results, for a session that did not start.
record_tail() {
  # shellcheck disable=SC2154 # results is set by guest-session.sh
  tail -n 20 "$1" >>"$results"
}
# A whole file, indented, into the results.
record_file() {
  sed 's/^/  /' "$1" >>"$results"
}

switch_vt() {
  if command -v chvt >/dev/null; then chvt "$1"; else busybox chvt "$1"; fi
}

# pause SECONDS: a sleep that starts no process (a process start costs tens of milliseconds in
# the emulated machine): a read, bounded, from a FIFO nobody writes.
pause() {
  if [ -z "${pause_fd:-}" ]; then
    mkfifo /run/guest-pause
    exec {pause_fd}<>/run/guest-pause
  fi
  read -r -t "$1" -u "$pause_fd" || true
}
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# until_ms MS COMMAND...: COMMAND again every 50 ms until it succeeds, at most MS; whether it did.
until_ms() {
  local deadline=$(($(now_ms) + $1))
  shift
  until "$@"; do
    [ "$(now_ms)" -lt "$deadline" ] || return 1
    pause 0.05
  done
}

# wait_for_file PATH [MS]: until PATH exists, at most MS (BOUND_MS).
wait_for_file() { until_ms "${2:-$BOUND_MS}" test -e "$1"; }

# --- The witness keyboard --------------------------------------------------------------------

leds() { "$WITNESS" leds; }
wait_leds() { "$WITNESS" wait-leds "$1" "${2:-$BOUND_MS}"; }

# The emulated keyboard's event node.
keyboard_node() {
  local name
  name=$(grep -l 'AT Translated Set 2 keyboard' /sys/class/input/event*/device/name | head -n 1)
  echo "/dev/input/$(basename "$(dirname "$(dirname "$name")")")"
}

# Until a process of that name has the emulated keyboard's event node open (for compositors
# that open devices through logind or seatd, the descriptor they were handed): from then on
# its key presses reach the compositor.
has_open() {
  local fds
  mapfile -t fds < <(pgrep -x "$1" | sed 's|.*|/proc/&/fd|')
  [ ${#fds[@]} -gt 0 ] && find "${fds[@]}" -lname "$2" 2>/dev/null | grep -q .
}
wait_keyboard_taken() {
  local node
  node=$(keyboard_node)
  until_ms "$BOUND_MS" has_open "$1" "$node" && return 0
  say "$1 did not open $node"
  return 1
}

# set_state "NUM CAPS": presses the emulated keyboard's keys until its LEDs show that state.
set_state() {
  local seen
  seen=$("$WITNESS" set-state "${1% *}" "${1#* }") && return 0
  say "could not set the state $1: $seen"
  return 1
}

# The number of lines of FILE that hold TEXT, counted without starting a process.
count_lines() {
  local line count=0
  while IFS= read -r line; do
    [[ $line == *"$2"* ]] && count=$((count + 1))
  done <"$1"
  echo "$count"
}
virtual_keyboards() { count_lines /proc/bus/input/devices 'kantrell virtual keyboard'; }
virtual_keyboard_there() { [ "$(virtual_keyboards)" -gt 0 ]; }
# virtual_keyboards_gone: how many virtual keyboards are left after at most 5 s: kantrell is
# answered as soon as the keys are set, and its keyboard removed after that.
no_virtual_keyboard() { [ "$(virtual_keyboards)" -eq 0 ]; }
virtual_keyboards_gone() {
  until_ms 5000 no_virtual_keyboard
  virtual_keyboards
}
# The witness's record-devices has bound its socket.
recorder_listening() {
  local first=
  read -r first 2>/dev/null <"$1"
  [ "$first" = listening ]
}

# --- A session as a display manager starts one -----------------------------------------------

# start_session NAME [NAME=VALUE...] -- COMMAND...: COMMAND (the compositor) as the session's
# user in a logind session of its own on the second console, brought to the front, as a display
# manager starts a desktop. Beside it in the session runs guest-runner.sh, which runs the
# requests session_send hands it, so that kantrell and the client run inside the session as a
# user's programs do. The session's files are in $session (runner.log, compositor.log, ...).
start_session() {
  local name=$1
  shift
  local environment=(-E XDG_SESSION_TYPE=wayland)
  while [ "$1" != -- ]; do
    environment+=(-E "$1")
    shift
  done
  shift
  session=/run/session-$name
  session_unit=session-$name
  mkdir -p "$session"
  mkfifo "$session/requests"
  chown -R "$USER_ID:$USER_ID" "$session"
  # The session's console comes to the front with every lock flag off, as a compositor's state
  # starts: the console writes its flags to the keyboards when it comes to the front, and a
  # compositor that writes its LEDs only at its first lock change would start with LEDs that
  # disagree with its state.
  "$WITNESS" console-off /dev/tty2
  switch_vt 2
  systemd-run --quiet --unit="$session_unit" -p PAMName=login -p User="$USER_NAME" \
    -p TTYPath=/dev/tty2 -p StandardInput=tty -p StandardOutput="file:$session/runner.log" \
    -p StandardError=inherit "${environment[@]}" \
    /bin/bash /guest/guest-runner.sh "$session" "$@"
}

# stop_session: the session's unit stopped, its user's manager too, and none of the user's
# processes left.
no_user_processes() { ! pgrep -u "$USER_ID" >/dev/null; }
stop_session() {
  # What the session's programs wrote, for a look afterwards.
  mkdir -p "/results/session-$COMPOSITOR"
  find "$session" -maxdepth 1 -type f -print0 | xargs -0 cp -t "/results/session-$COMPOSITOR/"
  systemctl stop "$session_unit" 2>/dev/null
  loginctl terminate-user "$USER_NAME" 2>/dev/null
  until_ms "$BOUND_MS" no_user_processes && return 0
  say "processes of $USER_NAME left: $(pgrep -a -u "$USER_ID" | tr '\n' ' ')"
}

# seatd as its package runs it, for the seats of the session's user's group (the package's
# unit names the video group, which the user is not in).
start_seatd() {
  mkdir -p /etc/systemd/system/seatd.service.d
  printf '[Service]\nExecStart=\nExecStart=seatd -g %s\n' "$USER_NAME" \
    >/etc/systemd/system/seatd.service.d/guest.conf
  systemctl daemon-reload
  systemctl start seatd.service
  wait_for_socket /run/seatd.sock || { check "seatd started" yes no; return 1; }
}

# wait_for_socket PATH: until a compositor's socket exists.
wait_for_socket() {
  wait_for_file "$1" 60000 && [ -S "$1" ]
}

request_count=0
# session_request SCRIPT: a new request for the session's runner, its script given; its name is
# left in $request (unique in a subshell too). Sent with session_send, finished once
# session_wait returns.
session_request() {
  request_count=$((request_count + 1))
  request=r$request_count.$BASHPID
  echo "$1" >"$session/$request.sh"
}
# session_send ID...: hands the runner the requests, all in one write, so that it starts them
# together.
session_send() {
  printf '%s\n' "$@" >"$session/requests"
}
# session_wait ID [MS]: until the request has ended (at most MS, default 60 s); prints its exit
# status, or "none".
session_wait() {
  local code=none
  wait_for_file "$session/$1.code" "${2:-60000}" && read -r code <"$session/$1.code"
  echo "$code"
}

# session_run SCRIPT: runs the script in the session, until it ends; prints its exit status.
session_run() {
  session_request "$1"
  session_send "$request"
  session_wait "$request"
}

# kantrell_request WORDS...: a request (named in $request) that runs kantrell with exactly these
# words in the session, timing it (NAME.ms).
kantrell_request() {
  local words
  words=$(printf '%q ' "$@")
  session_request ""
  cat >"$session/$request.sh" <<SCRIPT
start=\${EPOCHREALTIME/./}
WAYLAND_DISPLAY=$WAYLAND_NAME $KANTRELL $words
code=\$?
echo \$(((\${EPOCHREALTIME/./} - start) / 1000)) >"$session/$request.ms"
exit \$code
SCRIPT
}

# --- The Wayland client ----------------------------------------------------------------------

# start_client: wev in the session, printing every wl_keyboard.modifiers and wl_keyboard.key
# event it gets, once the compositor's socket ($WAYLAND_NAME) is there; its log is $client.
start_client() {
  session_request "WAYLAND_DISPLAY=$WAYLAND_NAME exec stdbuf -oL wev -f wl_keyboard:modifiers -f wl_keyboard:key"
  session_send "$request"
  client=$session/$request.out
}

# The client's log, read as it grows (without starting a process, and only in this shell, never
# in a subshell, which would read on for itself): the locked modifiers it was last told, the keys
# it was told are down and not yet up, the modifier events, and the Shift releases with whether
# modifiers came after the last. The client names keys by their X key codes (evdev's + 8).
client_fd=
client_partial=
client_locked=
client_events=0
client_shift_releases=0
client_after_release=0
declare -A client_down=()
client_update() {
  local line
  [ -n "$client_fd" ] || exec {client_fd}<"$client"
  while :; do
    if ! IFS= read -r -u "$client_fd" line; then
      client_partial+=$line
      return 0
    fi
    line=$client_partial$line
    client_partial=
    if [[ $line =~ locked:\ ([0-9A-Fa-f]+) ]]; then
      client_locked=${BASH_REMATCH[1]}
      client_events=$((client_events + 1))
      client_after_release=1
    elif [[ $line =~ key:\ ([0-9]+)\;\ state:\ ([01]) ]]; then
      if [ "${BASH_REMATCH[2]}" = 1 ]; then
        client_down[${BASH_REMATCH[1]}]=1
      else
        unset "client_down[${BASH_REMATCH[1]}]"
        if [ "${BASH_REMATCH[1]}" = $((KEY_LEFTSHIFT + 8)) ]; then
          client_shift_releases=$((client_shift_releases + 1))
          client_after_release=0
        fi
      fi
    fi
  done
}
# The client's view as of the last client_update, as "NUM CAPS" (Mod2 is Num Lock, Lock is
# Caps Lock), or "none" before its first modifiers.
client_view() {
  [ -n "$client_locked" ] || { echo none; return; }
  local mask=$((16#$client_locked)) num=off caps=off
  ((mask & 16)) && num=on
  ((mask & 2)) && caps=on
  echo "$num $caps"
}
# The modifier events the client was told of, as of the last client_update.
client_event_count() { echo "$client_events"; }
# The keys the client was told are down, as of the last client_update; empty when none.
client_keys_down() { echo "${!client_down[*]}"; }

# wait_client "NUM CAPS": until the client saw that state, at most BOUND_MS.
client_sees() {
  client_update
  [ "$(client_view)" = "$1" ]
}
wait_client() { until_ms "$BOUND_MS" client_sees "$1"; }

# shift_tap: one Shift press and release on the emulated keyboard, as a user's next key, and
# until the client has been told of the release and of the modifiers after it (the compositor
# has handled both); whether it has.
shift_handled() {
  client_update
  [ "$client_shift_releases" -gt "$1" ] && [ "$client_after_release" = 1 ]
}
shift_tap() {
  client_update
  local before=$client_shift_releases
  "$WITNESS" tap "$KEY_LEFTSHIFT"
  until_ms "$BOUND_MS" shift_handled "$before"
}

# --- The case table --------------------------------------------------------------------------

cases_passed=0
cases_failed=0
case_failures=0
# table_check LABEL EXPECTED OBSERVED: one check of the case being run.
table_check() {
  [ "$2" = "$3" ] || case_failures=$((case_failures + 1))
  check "$1" "$2" "$3"
}
# The end of a case: counted as passed when every one of its checks passed.
count_case() {
  if [ "$case_failures" -eq 0 ]; then
    cases_passed=$((cases_passed + 1))
  else
    cases_failed=$((cases_failed + 1))
    say "case FAILED: $1"
  fi
  case_failures=0
}
report_counts() {
  [ $((cases_passed + cases_failed)) -gt 0 ] || return 0
  say "table $COMPOSITOR: $((cases_passed + cases_failed)) cases, $cases_passed passed, $cases_failed failed"
}

opposite() { if [ "$1" = on ]; then echo off; else echo on; fi; }

# The state a key ends in: a word "on" or "off" sets it, any other word or none keeps FROM.
expected_key() {
  case ${2,,} in
    on | off) echo "${2,,}" ;;
    *) echo "$1" ;;
  esac
}

# The runs of each case from a start state, one case a line: the words of a run separated by
# "|" (an empty word between two), two runs started together separated by " & ".
table_cases() {
  local num=$1 caps=$2 num2 caps2
  num2=$(opposite "$num")
  caps2=$(opposite "$caps")
  printf '%s\n' \
    "$num2|x|x" "x|x|$caps2" \
    "$num2" "||$caps2" \
    "$num2|x|$caps2" "$num|x|$caps2" \
    "x|x|on" "x|x|off" \
    "x|x|x" \
    "$num2|x|x & x|x|$caps2" "on|x|on & on|x|on"
}

# The words of a run as a shell would show them: "" for an empty one.
shown_words() {
  local word shown=()
  for word in "$@"; do
    if [ -z "$word" ]; then shown+=('""'); else shown+=("$word"); fi
  done
  echo "${shown[*]}"
}

# start_state "NUM CAPS": the state set on the emulated keyboard, until its LEDs and the client
# both show it; whether they do, and what the client was told where they do not.
start_state() {
  set_state "$1" || return 1
  wait_client "$1" && return 0
  local tapped=no
  shift_tap && tapped=yes
  say "$COMPOSITOR: the client sees $(client_view) where the LEDs show $(leds) after setting $1" \
    "(modifier events: $client_events; a Shift tap seen: $tapped)"
  return 1
}

# table_case "NUM CAPS" CASE: from the start state, kantrell's runs of the case inside the
# session, each expected to end with status 0; then one Shift tap on the emulated keyboard, as a
# user's next key, and its LEDs (and the client's view) compared with the state the words ask.
table_case() {
  local from=$1 case_runs=$2 num caps run words ids=() shown=() label watcher
  read -r num caps <<<"$from"
  local want_num=$num want_caps=$caps asks=0
  local -a runs
  mapfile -t runs <<<"${case_runs// & /$'\n'}"
  for run in "${runs[@]}"; do
    IFS='|' read -r -a words <<<"$run"
    want_num=$(expected_key "$want_num" "${words[0]-}")
    want_caps=$(expected_key "$want_caps" "${words[2]-}")
    case ${words[0]-},${words[2]-} in on,* | off,* | *,on | *,off) asks=$((asks + 1)) ;; esac
    kantrell_request "${words[@]}"
    ids+=("$request")
    shown+=("kantrell $(shown_words "${words[@]}")")
  done
  label=$(printf '%s + ' "${shown[@]}")
  label="$COMPOSITOR [$num $caps] ${label% + }"
  if ! start_state "$from"; then
    table_check "$label: start state" "$from off / $from" "$(leds) / $(client_view)"
    count_case "$label"
    return
  fi

  # Every virtual keyboard made during the runs, from the kernel's own announcements.
  "$WITNESS" record-devices 'kantrell virtual keyboard' >/run/devices.txt &
  watcher=$!
  until_ms 5000 recorder_listening /run/devices.txt
  session_send "${ids[@]}"
  local id
  for id in "${ids[@]}"; do
    table_check "$label: exit" 0 "$(session_wait "$id")"
    [ -s "$session/$id.err" ] && say "  stderr: $(tr '\n' ' ' <"$session/$id.err")"
  done
  table_check "$label: virtual keyboards left" 0 "$(virtual_keyboards_gone)"
  kill -TERM "$watcher"
  wait "$watcher"
  table_check "$label: virtual keyboards made" "$asks" \
    "$(count_lines /run/devices.txt ' add "kantrell virtual keyboard"')"

  if shift_tap; then
    table_check "$label: keys left down" "" "$(client_keys_down)"
    table_check "$label: keyboard" "$want_num $want_caps off" "$(wait_leds "$want_num $want_caps off" 2000)"
    table_check "$label: client" "$want_num $want_caps" "$(client_view)"
  else
    table_check "$label: client saw the Shift tap" yes no
    table_check "$label: keyboard" "$want_num $want_caps off" "$(leds)"
  fi
  if [ ${#ids[@]} -eq 1 ] && [ "$asks" -eq 1 ]; then
    local ms=
    read -r ms 2>/dev/null <"$session/${ids[0]}.ms"
    say "bench $COMPOSITOR kantrell_ms $ms"
  fi
  # What passed through the virtual keyboards of a case that failed.
  [ "$case_failures" -eq 0 ] || record_file /run/devices.txt
  count_case "$label"
}

# run_table: every case from every start state, in the running session.
run_table() {
  local from case_runs
  for from in "off off" "off on" "on off" "on on"; do
    while IFS= read -r case_runs; do
      table_case "$from" "$case_runs"
    done < <(table_cases "${from% *}" "${from#* }")
  done
}

# --- The compositor's pick-up of a new keyboard ----------------------------------------------

# pickups: in each start state, a new keyboard made by the witness (its lock LEDs set to the
# opposite of the session's, Compose and Kana on) and what the compositor does with it: when it
# opened it, first read it, first wrote its LEDs, and each state it wrote ("NCSck" bits: Num,
# Caps, Scroll, Compose, Kana).
pickups() {
  local from num caps result
  for from in "off off" "off on" "on off" "on on"; do
    set_state "$from" || continue
    read -r num caps <<<"$from"
    result=$("$WITNESS" pickup "$(opposite "$num")" "$(opposite "$caps")" on 2>&1)
    say "pickup $COMPOSITOR [$from] $result"
    say "bench $COMPOSITOR pickup $result"
  done
}

# --- The lock-key service ----------------------------------------------------------------------

# A user who is not in the active session is refused: exit status 1, and nothing changed.
check_other_user_refused() {
  local before code
  set_state "on off"
  before=$(leds)
  setpriv --reuid="$OTHER_ID" --regid="$OTHER_ID" --clear-groups \
    env -i HOME="/home/$OTHER_NAME" PATH=/usr/bin:/bin WAYLAND_DISPLAY="$WAYLAND_NAME" \
    XDG_SESSION_TYPE=wayland "$KANTRELL" off x on >/run/other.out 2>/run/other.err
  code=$?
  check "$COMPOSITOR other-user: exit" 1 "$code"
  check "$COMPOSITOR other-user: one line" 1 "$(wc -l </run/other.err)"
  check "$COMPOSITOR other-user: virtual keyboards" 0 "$(virtual_keyboards)"
  shift_tap
  check "$COMPOSITOR other-user: keyboard" "$before" "$(leds)"
}

# The service killed while it serves a request: no key left down, no virtual keyboard left, and
# the next request works.
check_service_killed() {
  local id
  set_state "off off"
  kantrell_request on x on
  id=$request
  session_send "$id"
  until_ms "$BOUND_MS" virtual_keyboard_there
  systemctl kill -s KILL kantrell.service
  session_wait "$id" >/dev/null
  check "$COMPOSITOR service-killed: virtual keyboards left" 0 "$(virtual_keyboards_gone)"
  shift_tap
  check "$COMPOSITOR service-killed: keys left down" "" "$(client_keys_down)"
  set_state "off off"
  kantrell_request on x on
  id=$request
  session_send "$id"
  check "$COMPOSITOR service-killed: next request exit" 0 "$(session_wait "$id")"
  shift_tap
  check "$COMPOSITOR service-killed: next request keyboard" "on on off" "$(wait_leds "on on off" 5000)"
}

# A client that connects to the service and says nothing does not hold up the next one.
check_silent_client() {
  local id silent
  socat -u OPEN:/dev/null,ignoreeof UNIX-CONNECT:/run/kantrell.sock &
  silent=$!
  set_state "on on"
  kantrell_request off x off
  id=$request
  session_send "$id"
  check "$COMPOSITOR silent-client: next request exit" 0 "$(session_wait "$id")"
  shift_tap
  check "$COMPOSITOR silent-client: keyboard" "off off off" "$(wait_leds "off off off" 5000)"
  kill "$silent" 2>/dev/null
  wait "$silent" 2>/dev/null
}

# --- A compositor's scenario -----------------------------------------------------------------

# leds_follow_the_session: Num Lock tapped twice on the emulated keyboard, each tap until the client
# was told of it. Until its first change of state a compositor may leave the LEDs as the console
# wrote them (KWin writes a keyboard's LEDs only where they differ from its record); at each
# change it writes every lock LED of its keyboards, so that they show its state after that.
client_told_more() {
  client_update
  [ "$client_events" -gt "$1" ]
}
leds_follow_the_session() {
  local seen
  for _ in 1 2; do
    client_update
    seen=$client_events
    "$WITNESS" tap "$KEY_NUMLOCK"
    until_ms "$BOUND_MS" client_told_more "$seen" || check "$COMPOSITOR client told of Num Lock" yes no
  done
}

# The compositor's name in every line of the results: its name and the Debian release.
set_compositor() { COMPOSITOR=$1$TIER; }

# session_up PROCESS [STARTED]: after start_session, until the compositor (the process of that
# name) has made its socket and taken the emulated keyboard, and STARTED (a check, where given)
# holds, with the client started and seeing the session's state; whether it got there. No key is
# pressed before that.
wayland_socket_made() {
  local socket
  for socket in "/run/user/$USER_ID"/wayland-[0-9]*; do
    [ -S "$socket" ] && WAYLAND_NAME=${socket##*/} && return 0
  done
  return 1
}
session_up() {
  if ! until_ms 60000 wayland_socket_made; then
    check "$COMPOSITOR started" yes no
    record_tail "$session/compositor.log"
    record_tail "$session/runner.log"
    return 1
  fi
  say "$COMPOSITOR up at $(uptime_s) s on $WAYLAND_NAME"
  start_client
  wait_keyboard_taken "$1" || { check "$COMPOSITOR took the keyboard" yes no; return 1; }
  if [ -n "${2-}" ] && ! until_ms 60000 "$2"; then
    check "$COMPOSITOR finished starting" yes no
    return 1
  fi
  leds_follow_the_session
  start_state "on off"
  check "$COMPOSITOR client sees the session" "on off" "$(client_view)"
}

# The pick-ups, the table, and the service's own cases, in the session that is up.
compositor_checks() {
  pickups
  run_table
  check_service_killed
  check_silent_client
}
