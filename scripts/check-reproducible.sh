#!/usr/bin/env bash
# Builds the release files of HEAD twice, in two folders with different absolute paths and at two
# different times, and checks that both builds give the same bytes: the zip, the MSI, the winget
# manifests and the .deb, every file of the two release folders. The winget manifests are also
# checked against the published schemas (tests/release/validate-winget.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(mktemp -d "${TMPDIR:-/tmp}/kantrell-reproducible.XXXXXX")
mkdir -p "$root/a" "$root/second-build-in-a-longer-path"
# Both builds of the one commit HEAD names now, whatever is committed meanwhile.
commit=$(git rev-parse --verify 'HEAD^{commit}')

TMPDIR="$root/a" scripts/release.sh "$root/a/dist" "$commit" >/dev/null
sleep 2  # a different clock reading
TMPDIR="$root/second-build-in-a-longer-path" scripts/release.sh "$root/b/dist" "$commit" >/dev/null

if ! diff -r "$root/a/dist" "$root/b/dist" >/dev/null; then
  echo "two builds of $(git rev-parse --short "$commit") differ (both kept in $root):" >&2
  diff -r "$root/a/dist" "$root/b/dist" >&2 || true
  exit 1
fi
echo "two builds of $(git rev-parse --short "$commit") are byte-identical:"
cat "$root/a/dist/SHA256SUMS"
node tests/release/validate-winget.mjs "$root"/a/dist/winget/manifests/k/Kantrell/Kantrell/*/*.yaml
rm -rf "$root"
