#!/usr/bin/env bash
# The kantrell package as Debian's lintian judges it, pedantic tags and information included:
# nothing at all may be reported.
#   lintian-test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/out/kantrell_*_amd64.deb)
report=$(lintian --pedantic --display-info --allow-root --fail-on none "$deb")
if [ -n "$report" ]; then
  echo "lintian reports on $(basename "$deb"):" >&2
  echo "$report" >&2
  exit 1
fi
echo "lintian reports nothing on $(basename "$deb")"
