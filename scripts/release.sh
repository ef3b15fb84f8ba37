#!/usr/bin/env bash
# Builds the release files of a commit (HEAD unless named) and writes them with their checksums:
#   dist/KANTRELL-<version>-win64.zip   KANTRELL.exe, README.md, LICENSE, CHANGELOG.md
#   dist/KANTRELL-<version>-x64.msi     the same four files for C:\Program Files\KANTRELL
#   dist/winget/manifests/...           the MSI's winget manifests (scripts/winget-manifests.sh)
#   dist/kantrell_<version>_amd64.deb   the Linux program, its man page, README and copyright
#   dist/SHA256SUMS                     for `sha256sum -c SHA256SUMS`
#
#   scripts/release.sh [DIST_DIR [COMMIT]]   (default dist/ and HEAD)
#
# The same commit gives the same bytes, wherever and whenever it is built: the sources come from
# `git archive` into a fresh folder, every time stamp is the commit's (SOURCE_DATE_EPOCH), the
# build paths are mapped away, and the archives list their files in a fixed order.
set -euo pipefail
project=$(cd "$(dirname "$0")/.." && pwd)
# A folder given is taken from where the script was started, as sign.sh takes it.
dist=$(mkdir -p "${1:-$project/dist}" && cd "${1:-$project/dist}" && pwd)
cd "$project"
# Named once: a commit made while the release builds does not change what it builds.
commit=$(git rev-parse --verify "${2:-HEAD}^{commit}")
# The version of the commit being built, from the one place it is written.
version=$(git show "$commit:CMakeLists.txt" | sed -n 's/^project(KANTRELL VERSION \([0-9.]*\).*/\1/p')
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C
umask 022
work=$(mktemp -d "${TMPDIR:-/tmp}/kantrell-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
git archive --format=tar "$commit" | tar -x -C "$work"

# Quiet when all goes well; the whole log when something fails.
if ! (
  cd "$work"
  cmake --preset windows -DKANTRELL_TESTS=OFF
  cmake --build --preset windows --target KANTRELL
  cmake --preset linux -DKANTRELL_TESTS=OFF
  cmake --build --preset linux
  cd build/linux
  cpack -G DEB
) >"$work.log" 2>&1; then
  cat "$work.log" >&2
  rm -f "$work.log"
  exit 1
fi
rm -f "$work.log"

rm -rf "$dist"/KANTRELL-*-win64.zip "$dist"/KANTRELL-*-x64.msi "$dist"/kantrell_*_amd64.deb \
  "$dist/winget" "$dist/SHA256SUMS"
stage="$work/stage"
mkdir -p "$stage"
cp "$work/build/windows/bin/KANTRELL.exe" "$work/README.md" "$work/LICENSE" "$work/CHANGELOG.md" \
  "$stage/"
# The MSI's WiX source and build script come from the commit, like everything else.
# shellcheck source=scripts/windows-packages.sh
source "$work/scripts/windows-packages.sh"
windows_packages "$version" "$stage" "$dist"
cp "$work"/build/linux/kantrell_"$version"_amd64.deb "$dist/"
release_sums "$dist"

echo "release $version of $(git rev-parse --short "$commit") in $dist:"
cat "$dist/SHA256SUMS"
