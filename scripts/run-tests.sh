#!/usr/bin/env bash
# Builds and runs every test: the portable core on the host, the command-line fuzzer (about a
# minute), kantrell for Linux against a private Xvfb with its Debian package, on real virtual
# consoles and, installed from its package, in KWin, mutter, sway, labwc and weston sessions on
# Debian 12 and Debian 13 inside QEMU guests (about 27 minutes, the Debian 13 root included),
# and KANTRELL.exe with its Win32 and end-to-end tests under Wine in Xvfb, and its MSI (tables,
# installation under Wine, signing, winget manifests); then checks that two release builds of the
# committed tree are byte-identical (under a minute).
set -euo pipefail
cd "$(dirname "$0")/.."

for preset in host fuzz linux windows; do
  echo "=== $preset ==="
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  if [ "$preset" = linux ]; then
    # ctest names the console tests it skipped on a machine without virtual consoles; this says why.
    console=$(sed -n 's/^KANTRELL_TEST_CONSOLE:STRING=//p' build/linux/CMakeCache.txt)
    tests/console/consoles-present.sh "$console" || [ $? -eq 77 ]
  fi
done

echo "=== reproducible release ==="
scripts/check-reproducible.sh
