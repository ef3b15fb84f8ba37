#!/usr/bin/env bash
# Whether this machine has the two virtual consoles the console tests use. Without them those
# tests are skipped, and this says so in one line and exits 77, which ctest counts as skipped.
#   consoles-present.sh FIRST      (FIRST and the next: 17 for /dev/tty17 and /dev/tty18)
set -euo pipefail
first=$1
for number in "$first" $((first + 1)); do
  if [ ! -c "/dev/tty$number" ]; then
    echo "console tests skipped: this machine has no virtual console /dev/tty$number"
    exit 77
  fi
done
