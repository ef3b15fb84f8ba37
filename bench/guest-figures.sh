#!/usr/bin/env bash
# The guest tiers' timings as a Markdown table, per compositor: its own pick-up of a new keyboard
# (from the keyboard's creation to the moment it is taken, proven as kantrell proves it, and to the
# first LEDs it writes to it), kantrell's whole run to a confirmed state, and that run divided by
# the pick-up.
# Everything is measured inside the same guest run. Run the tiers first:
#   ctest --preset linux -R '^guest1[23]_'   then   bench/guest-figures.sh build/linux
set -euo pipefail
dir=${1:?usage: $0 BUILD_DIR}/guest
# median, min-max, n of the numbers on standard input
summary() {
  sort -n | awk '{v[NR] = $1} END {if (NR == 0) {print "none"; exit}
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.0f (%.0f-%.0f, %d)\n", m, v[1], v[NR], NR}'
}
median() { sort -n | awk '{v[NR] = $1} END {if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
echo "| compositor | pick-up: taken, ms | pick-up: first LEDs, ms | kantrell to a confirmed state, ms | kantrell / pick-up |"
echo "|---|---|---|---|---|"
for log in "$dir"/1[23]-*-results.log; do
  [ -s "$log" ] || continue
  while read -r compositor; do
    field() { awk -v c="$compositor" -v f="$1" '$1 == "bench" && $2 == c && $3 == "pickup" {
      for (i = 4; i <= NF; i++) if (index($i, f "=") == 1) { v = substr($i, length(f) + 2); if (v != "none") print v } }' "$log"; }
    runs() { awk -v c="$compositor" '$1 == "bench" && $2 == c && $3 == "kantrell_ms" && $4 != "" {print $4}' "$log"; }
    taken=$(field taken_ms | median)
    ratio=$(awk -v k="$(runs | median)" -v p="$taken" 'BEGIN {if (k != "" && p > 0) printf "%.1f", k / p; else print "none"}')
    echo "| $compositor | $(field taken_ms | summary) | $(field leds_ms | summary) | $(runs | summary) | $ratio |"
  done < <(awk '$1 == "bench" {print $2}' "$log" | sort -u)
done
