#!/usr/bin/env bash
# The guest tier's timings as a Markdown table: the compositor's own pick-up of a new keyboard
# (from its creation to the first LEDs the compositor writes to it) against kantrell's whole run
# to a confirmed state, both measured inside the same guest run. Run the tier first:
#   ctest --preset linux -R '^guest_'   then   bench/guest-figures.sh build/linux
set -euo pipefail
dir=${1:?usage: $0 BUILD_DIR}/guest
echo "| session | compositor pick-up of a new keyboard, ms (median, min-max, n) | kantrell to a confirmed state, ms (median, min-max, n) |"
echo "|---|---|---|"
for session in sway weston mutter; do
  log=$dir/$session-results.log
  [ -s "$log" ] || continue
  figure() {
    awk -v key="$1" '$1 == "bench" && $3 == key {print $4}' "$log" | sort -n |
      awk '{v[NR] = $1} END {if (NR == 0) {print "none"; exit}
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.0f (%.0f-%.0f, %d)\n", m, v[1], v[NR], NR}'
  }
  echo "| $session | $(figure pickup_ms) | $(figure kantrell_ms) |"
done
