#!/usr/bin/env bash
# Builds the MSIs the package tests read, from this build's KANTRELL.exe as scripts/release.sh
# builds them: one of the project's version and one each of a lower and a higher version, for the
# upgrade and downgrade cases.
#   build-test-msis.sh KANTRELL.exe OUT_DIR VERSION...
# OUT_DIR/files holds the installed files; OUT_DIR/KANTRELL-<version>-x64.msi the packages.
set -euo pipefail
exe=$1
out=$2
shift 2
root=$(cd "$(dirname "$0")/../.." && pwd)

rm -rf "$out"
mkdir -p "$out/files"
cp "$exe" "$out/files/KANTRELL.exe"
cp "$root/README.md" "$root/LICENSE" "$root/CHANGELOG.md" "$out/files/"
for version in "$@"; do
  "$root/scripts/build-msi.sh" "$version" "$out/files" "$out/KANTRELL-$version-x64.msi"
done
