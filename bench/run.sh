#!/usr/bin/env bash
# Builds both programs and their benchmarks, runs them (KANTRELL.exe under Wine in a private Xvfb,
# kantrell natively against another private Xvfb) and writes bench/REPORT.md: the figures, the
# machine they come from, the date.
#   bench/run.sh [RUNS]                default 20 runs (or pairs) of each measurement
#   bench/run.sh --linux-only [RUNS]   only kantrell on X11: its section of bench/REPORT.md is made
#                                      again, the others are kept, and the report says so
# On a fresh Debian machine run scripts/setup-debian.sh first (as root).
set -euo pipefail
cd "$(dirname "$0")/.."
linux_only=false
if [ "${1:-}" = --linux-only ]; then
  linux_only=true
  shift
fi
runs="${1:-20}"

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

if $linux_only; then
  # The kept report up to its X11 section, the new section, and the kept report from the section
  # after it; a line under the first paragraph says when the X11 section was made.
  remade="The section \"kantrell on X11\" was made again by \`bench/run.sh --linux-only $runs\` on"
  remade="$remade $(date -u '+%Y-%m-%d %H:%M UTC') on the same kind of machine."
  linux_section >bench/REPORT.linux.new
  awk -v remade="$remade" -v section=bench/REPORT.linux.new '
    /^The section "kantrell on X11" was made again/ { dropBlank = 1; next }
    dropBlank && /^$/ { dropBlank = 0; next }
    { dropBlank = 0 }
    !noted && /^Made by / { print; print ""; print remade; noted = 1; next }
    /^## kantrell on X11$/ { while ((getline line < section) > 0) print line; print ""; skip = 1; next }
    skip && /^## / { skip = 0 }
    !skip { print }
  ' bench/REPORT.md >bench/REPORT.md.new
  rm bench/REPORT.linux.new
  mv bench/REPORT.md.new bench/REPORT.md
  echo "wrote the X11 section of bench/REPORT.md"
  exit 0
fi

source scripts/wine-session.sh
wine_session kantrell_bench build/windows/bench "${KANTRELL_BENCH_DISPLAY:-:75}"
figures=$(wine_run build/windows/bin/kantrell_bench.exe "$runs" | tr -d '\r' | sed 's/^## /### /')

# Wayland sessions in the emulated machine: the guest tier's sway, weston and mutter runs.
cmake --build --preset linux >/dev/null
ctest --preset linux -R '^guest_(sway|weston|mutter)$' >/dev/null
guest_figures=$(bench/guest-figures.sh build/linux)

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
{
  echo "# KANTRELL.exe and kantrell measured"
  echo
  echo "Made by \`bench/run.sh $runs\` on $(date -u '+%Y-%m-%d %H:%M UTC'), both sections in the" \
       "same run on the same machine."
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
  echo "## kantrell in Wayland sessions, in an emulated machine"
  echo
  echo "From the guest tier (\`tests/guest/\`): Debian's kernel in QEMU with software emulation," \
       "sway $(dpkg-query -W -f='${Version}' sway), weston $(dpkg-query -W -f='${Version}' weston)" \
       "and mutter $(dpkg-query -W -f='${Version}' mutter)," \
       "times from the guest's monotonic clock."
  echo
  echo "$guest_figures"
  echo
  cat bench/NOTES-guest.md
} > bench/REPORT.md.new
mv bench/REPORT.md.new bench/REPORT.md
echo "wrote bench/REPORT.md"
