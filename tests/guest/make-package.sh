#!/usr/bin/env bash
# Builds kantrell's Debian package as a release does (CPack) into a folder, once per build of the
# program, and prints its path.
#   make-package.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1
out=$2
mkdir -p "$out"
exec 9>"$out/.lock"
flock 9
deb=$(find "$out" -maxdepth 1 -name 'kantrell_*_amd64.deb' | head -n 1)
if [ -z "$deb" ] || [ "$build/bin/kantrell" -nt "$deb" ] ||
  [ "$build/CPackConfig.cmake" -nt "$deb" ]; then
  rm -f "$out"/kantrell_*_amd64.deb
  work=$(mktemp -d "$out/.cpack.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
  mv "$work"/kantrell_*_amd64.deb "$out/"
  deb=$(find "$out" -maxdepth 1 -name 'kantrell_*_amd64.deb' | head -n 1)
fi
echo "$deb"
