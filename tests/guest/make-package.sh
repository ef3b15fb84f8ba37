#!/usr/bin/env bash
# Builds kantrell's Debian package as a release does (CPack) into a folder and prints its path.
# Made afresh each time (a second or two): whatever the build changed, a program, a module, a
# unit or a maintainer script, is in it.
#   make-package.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1
out=$2
mkdir -p "$out"
exec 9>"$out/.lock"
flock 9
rm -f "$out"/kantrell_*_amd64.deb
work=$(mktemp -d "$out/.cpack.XXXXXX")
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
mv "$work"/kantrell_*_amd64.deb "$out/"
find "$out" -maxdepth 1 -name 'kantrell_*_amd64.deb' | head -n 1
