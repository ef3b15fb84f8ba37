#!/usr/bin/env bash
# Builds both programs and their benchmarks, runs them (KANTRELL.exe under Wine in a private Xvfb,
# kantrell natively against another private Xvfb, kantrell in the guest tiers' Wayland sessions)
# and writes bench/REPORT.md: the figures, the machine they come from, the date.
#   bench/run.sh [RUNS]                default 20 runs (or pairs) of each measurement
#   bench/run.sh --linux-only [RUNS]   only kantrell on X11: its section of bench/REPORT.md is made
#                                      again, the others are kept, and the report says so
#   bench/run.sh --wayland-only        only the Wayland section, from a run of the guest tiers (about
#                                      25 minutes); with KANTRELL_BENCH_GUEST_RUN=no, from the logs
#                                      of their last run in build/linux/guest/
# On a fresh Debian machine run scripts/setup-debian.sh first (as root).
set -euo pipefail
cd "$(dirname "$0")/.."
only=
case "${1:-}" in
  --linux-only) only=linux && shift ;;
  --wayland-only) only=wayland && shift ;;
esac
runs_given=${1:-}
runs="${1:-20}"
guest_tests='^guest1[23]_(kwin|mutter|sway|labwc|weston)$'
when=$(date -u '+%Y-%m-%d %H:%M UTC')

# remake_section TITLE COMMAND...: the kept report with the section TITLE as COMMAND writes it, and
# a note under its first paragraph, in place of an earlier note on the same section.
remake_section() {
  local title=$1 note
  shift
  "$@" >bench/REPORT.section.new
  note="The section \"$title\" was made again by \`bench/run.sh --$only-only${runs_given:+ $runs}\` on"
  note="$note $when on the same kind of machine."
  awk -v title="$title" -v section=bench/REPORT.section.new -v note="$note" '
    index($0, "The section \"" title "\" was made again") == 1 { dropBlank = 1; next }
    dropBlank && /^$/ { dropBlank = 0; next }
    { dropBlank = 0 }
    !noted && /^Made by / { print; print ""; print note; noted = 1; next }
    $0 == "## " title { while ((getline line < section) > 0) print line; print ""; skip = 1; next }
    skip && /^## / { skip = 0 }
    !skip { print }
  ' bench/REPORT.md >bench/REPORT.md.new
  mv bench/REPORT.md.new bench/REPORT.md
  rm bench/REPORT.section.new
  echo "wrote the section \"$title\" of bench/REPORT.md"
}

# The versions a guest tier runs, from a root's package database and kernels: Debian 12's root is
# this machine's, Debian 13's the one the tier made.
version() { dpkg-query --admindir="$1/var/lib/dpkg" -W -f='${Version}' "$2" 2>/dev/null || echo unknown; }
kernel() { find "$1/boot" -maxdepth 1 -name 'vmlinuz-*-amd64' | sort -V | tail -n 1 | sed 's/.*vmlinuz-//'; }
wayland_section() {
  local r12=/ r13=${KANTRELL_GUEST_CACHE:-build/linux/guest}/debian13-root
  echo "## kantrell in Wayland sessions, in an emulated machine"
  echo
  echo "From the guest tiers (\`tests/guest/\`, \`ctest --preset linux -R '$guest_tests'\`) in" \
       "QEMU with software emulation: Debian 12 (kernel $(kernel $r12)) with kwin-wayland" \
       "$(version $r12 kwin-wayland), mutter $(version $r12 mutter), sway $(version $r12 sway) and" \
       "weston $(version $r12 weston); Debian 13 (kernel $(kernel "$r13")) with kwin-wayland" \
       "$(version "$r13" kwin-wayland), mutter $(version "$r13" mutter), sway $(version "$r13" sway)," \
       "labwc $(version "$r13" labwc) and weston $(version "$r13" weston). Times from the guest's" \
       "monotonic clock."
  echo
  bench/guest-figures.sh build/linux
  echo
  cat bench/NOTES-guest.md
}
# run_guest_tiers: the guest tiers run (unless told not to), and the Debian 13 root whose versions
# the section names is there.
run_guest_tiers() {
  local r13=${KANTRELL_GUEST_CACHE:-build/linux/guest}/debian13-root
  if [ "${KANTRELL_BENCH_GUEST_RUN:-yes}" = no ]; then
    [ -d "$r13/boot" ] && return
    echo "bench/run.sh: no Debian 13 guest root at $r13 (KANTRELL_GUEST_CACHE names where the tiers made it)" >&2
    exit 1
  fi
  cmake --preset linux >/dev/null
  cmake --build --preset linux >/dev/null
  ctest --preset linux -R "$guest_tests" >/dev/null ||
    echo "bench/run.sh: a guest tier failed; the figures of its runs are reported still" >&2
}

if [ "$only" = wayland ]; then
  run_guest_tiers
  remake_section "kantrell in Wayland sessions, in an emulated machine" wayland_section
  exit 0
fi

# Linux first, on its own X server.
cmake --preset linux >/dev/null
cmake --build --preset linux --target kantrell kantrell_linux_bench kantrell_drawing_linked \
  kantrell_xkb_floor >/dev/null
linux_display=${KANTRELL_BENCH_LINUX_DISPLAY:-:76}
scripts/xvfb-display.sh build/linux/bench "$linux_display" --start
linux_figures=$(DISPLAY=$linux_display build/linux/bin/kantrell_linux_bench \
  build/linux/bin/kantrell build/linux/bin/kantrell_drawing_linked build/linux/bin/kantrell_xkb_floor \
  "$runs")
scripts/xvfb-display.sh build/linux/bench "$linux_display" --stop

linux_section() {
  echo "## kantrell on X11"
  echo
  echo "Wall time from the monotonic clock around fork and wait4, processor time and peak memory" \
       "from wait4's resource usage; the peers are Debian's numlockx" \
       "$(dpkg-query -W -f='${Version}' numlockx) and xdotool $(dpkg-query -W -f='${Version}' xdotool)."
  echo
  echo "$linux_figures"
  sed 's/^## /### /' bench/NOTES-linux.md
}

if [ "$only" = linux ]; then
  remake_section "kantrell on X11" linux_section
  exit 0
fi

source scripts/wine-session.sh
wine_session kantrell_bench build/windows/bench "${KANTRELL_BENCH_DISPLAY:-:75}"
figures=$(wine_run build/windows/bin/kantrell_bench.exe "$runs" | tr -d '\r' | sed 's/^## /### /')

# Wayland sessions in the emulated machines.
run_guest_tiers

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
{
  echo "# KANTRELL.exe and kantrell measured"
  echo
  echo "Made by \`bench/run.sh $runs\` on $when, every section in the same run on the same machine."
  echo
  echo "Machine: $(nproc) cores, ${cpu:-unknown processor}, $(free -g | awk '/Mem:/ {print $2}') GiB;" \
       "$(uname -sr); $(wine --version); Xvfb $(dpkg-query -W -f='${Version}' xvfb)."
  echo
  echo "## KANTRELL.exe under Wine"
  echo
  echo "Times come from QueryPerformanceCounter in the probe, processor time from GetProcessTimes" \
       "and memory from GetProcessMemoryInfo, as Wine reports them."
  echo
  echo "$figures"
  sed 's/^## /### /' bench/NOTES.md
  echo
  linux_section
  echo
  wayland_section
} > bench/REPORT.md.new
mv bench/REPORT.md.new bench/REPORT.md
echo "wrote bench/REPORT.md"
