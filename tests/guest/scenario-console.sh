# shellcheck shell=bash
# No compositor: a Linux virtual console in front, whose keyboard handler in the kernel takes
# the virtual keyboard's keys but never answers a new keyboard the way a compositor does: it
# writes a new keyboard only the LEDs that are on, while the keyboard is being made, and then
# only each LED that changes, which the kernel drops where the keyboard's LED shows it already.
scenario_console() {
  local before code
  set_state "on on"
  before=$(leds)
  # A session that says it is Wayland while no compositor runs (a unit started too early).
  WAYLAND_DISPLAY=wayland-9 "$KANTRELL" on on on >/run/no-answer.out 2>/run/no-answer.err
  code=$?
  say "kantrell said: $(cat /run/no-answer.err)"
  check no-answer-exit 1 "$code"
  check no-answer-says 1 "$(grep -c "^kantrell: no Wayland compositor took" /run/no-answer.err)"
  check no-answer-one-line 1 "$(wc -l <"/run/no-answer.err")"
  check no-answer-keyboard "$before" "$(leds)"
  check no-answer-no-device 0 "$(virtual_keyboards_gone)"

  # A kernel without uinput: no module, and no node (under systemd the static node would load
  # the module again at the first open).
  rmmod uinput
  rm -f /dev/uinput
  WAYLAND_DISPLAY=wayland-9 "$KANTRELL" on on on >/run/no-uinput.out 2>/run/no-uinput.err
  code=$?
  say "kantrell said: $(cat /run/no-uinput.err)"
  check no-uinput-exit 1 "$code"
  check no-uinput-says 1 "$(grep -c '^kantrell: the kernel has no uinput' /run/no-uinput.err)"
  check no-uinput-keyboard "$before" "$(leds)"
}
