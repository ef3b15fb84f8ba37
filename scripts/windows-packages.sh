# shellcheck shell=bash
# Sourced by release.sh and sign.sh: the Windows release files made from one folder that holds
# KANTRELL.exe, README.md, LICENSE and CHANGELOG.md, and the checksums of a release folder.
#
#   windows_packages VERSION STAGE DIST   DIST/KANTRELL-VERSION-win64.zip and
#                                         DIST/KANTRELL-VERSION-x64.msi of the four files in
#                                         STAGE, and the MSI's winget manifests
#   winget_for_msi VERSION DIST           DIST/winget/... for the MSI in DIST as it is now
#   release_sums DIST                     DIST/SHA256SUMS over every release file in DIST
#
# SOURCE_DATE_EPOCH must be set; every file time comes from it.
windows_packages_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
windows_package_files=(KANTRELL.exe README.md LICENSE CHANGELOG.md)

windows_packages() {
  local version=$1 stage dist
  stage=$(cd "$2" && pwd)
  dist=$(cd "$3" && pwd)
  local zip="$dist/KANTRELL-$version-win64.zip" msi="$dist/KANTRELL-$version-x64.msi"
  rm -f "$zip" "$msi"
  touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*
  # -X: no extra fields (owners, Unix times); -D: no folder entries; the names in a fixed order.
  (cd "$stage" && zip -X -D -9 -q "$zip" "${windows_package_files[@]}")
  "$windows_packages_scripts/build-msi.sh" "$version" "$stage" "$msi"

  # The MSI installs exactly the files the zip holds.
  local check
  check=$(mktemp -d "${TMPDIR:-/tmp}/kantrell-payload.XXXXXX")
  msiextract -C "$check" "$msi" >/dev/null
  local file
  for file in "${windows_package_files[@]}"; do
    cmp -s "$stage/$file" "$check/KANTRELL/$file" || {
      echo "$(basename "$msi") does not install the zip's $file" >&2
      rm -rf "$check"
      return 1
    }
  done
  [ "$(find "$check" -type f | wc -l)" -eq "${#windows_package_files[@]}" ] || {
    echo "$(basename "$msi") installs more than the zip's files:" >&2
    find "$check" -type f >&2
    rm -rf "$check"
    return 1
  }
  rm -rf "$check"
  winget_for_msi "$version" "$dist"
}

winget_for_msi() {
  local version=$1 dist=$2
  rm -rf "$dist/winget"
  "$windows_packages_scripts/winget-manifests.sh" "$dist/KANTRELL-$version-x64.msi" "$dist/winget"
}

release_sums() {
  local dist=$1
  (
    cd "$dist" || return
    rm -f SHA256SUMS
    # A fixed order, whatever the locale: the archives, then the manifests by path.
    local files
    files=$(find . -maxdepth 1 -type f \( -name 'KANTRELL-*-win64.zip' \
      -o -name 'KANTRELL-*-x64.msi' -o -name 'kantrell_*_amd64.deb' \) -printf '%P\n' |
      LC_ALL=C sort)
    if [ -d winget ]; then
      files+=$'\n'$(find winget -type f | LC_ALL=C sort)
    fi
    # shellcheck disable=SC2086  # the names hold no blanks
    sha256sum $files >SHA256SUMS
    sha256sum -c --quiet SHA256SUMS
  )
}
