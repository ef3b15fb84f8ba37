# shellcheck shell=bash
# No compositor: a Linux virtual console in front, whose keyboard handler in the kernel takes
# the virtual keyboard's keys but never answers a new keyboard the way a compositor does: it
# writes a new keyboard only the LEDs that are on, while the keyboard is being made, and then
# only each LED that changes, which the kernel drops where the keyboard's LED shows it already.
scenario_console() {
  local before
  set_state "on on"
  before=$(leds)
  # A session that says it is Wayland while no compositor runs (a unit started too early).
  run_kantrell no-answer env WAYLAND_DISPLAY=wayland-9 "$KANTRELL" on on on
  check no-answer-exit 1 "$(cat /run/no-answer.code)"
  check no-answer-says 1 "$(grep -c "^kantrell: no Wayland compositor took" /run/no-answer.err)"
  check no-answer-one-line 1 "$(wc -l <"/run/no-answer.err")"
  check no-answer-keyboard "$before" "$(leds)"
  check_no_device no-answer
  say "bench console no_answer_ms $(cat /run/no-answer.ms)"

  # A kernel without uinput.
  rmmod uinput
  run_kantrell no-uinput env WAYLAND_DISPLAY=wayland-9 "$KANTRELL" on on on
  check no-uinput-exit 1 "$(cat /run/no-uinput.code)"
  check no-uinput-says 1 "$(grep -c '^kantrell: the kernel has no uinput' /run/no-uinput.err)"
  check no-uinput-keyboard "$before" "$(leds)"
}
