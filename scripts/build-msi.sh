#!/usr/bin/env bash
# Builds the Windows Installer package of KANTRELL.exe from packaging/windows/kantrell.wxs with
# Debian's wixl (packages wixl and msitools):
#
#   build-msi.sh VERSION FILES_DIR OUT.msi
#
# VERSION is the product version (major.minor.build, as Windows Installer compares them). FILES_DIR
# holds the files it installs, as the release zip holds them: KANTRELL.exe, README.md, LICENSE and
# CHANGELOG.md. The icon of the uninstall entry comes from this source tree.
#
# The same inputs give the same bytes: wixl writes a random package code and the current time into
# the summary information, so both are set afterwards, the package code from a hash of every input
# and the times from SOURCE_DATE_EPOCH (default: the time of the source tree's last commit); the
# cabinet records the files' times in local time, so they are set and TZ is UTC. wixl ignores what
# it does not know with no more than a warning, so any line it prints fails the build. It leaves
# the exe's version out of the File table; that is read from the exe's version block.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 VERSION FILES_DIR OUT.msi" >&2
  exit 2
fi
version=$1
files=$2
out=$3
fail() { echo "build-msi.sh: $*" >&2; exit 1; }

# Windows Installer reads major.minor.build with at most 255, 255 and 65535; anything else would
# compare wrongly against other versions when upgrading.
if ! [[ $version =~ ^(0|[1-9][0-9]{0,2})\.(0|[1-9][0-9]{0,2})\.(0|[1-9][0-9]{0,4})$ ]] ||
  [ "${BASH_REMATCH[1]}" -gt 255 ] || [ "${BASH_REMATCH[2]}" -gt 255 ] ||
  [ "${BASH_REMATCH[3]}" -gt 65535 ]; then
  fail "version '$version' is not major.minor.build with at most 255.255.65535"
fi

root=$(cd "$(dirname "$0")/.." && pwd)
wxs="$root/packaging/windows/kantrell.wxs"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct HEAD)
fi
[[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] || fail "SOURCE_DATE_EPOCH '$SOURCE_DATE_EPOCH' is no time"
export TZ=UTC LC_ALL=C

work=$(mktemp -d "${TMPDIR:-/tmp}/kantrell-msi.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage="$work/stage"
mkdir "$stage"
for file in KANTRELL.exe README.md LICENSE CHANGELOG.md; do
  [ -f "$files/$file" ] || fail "no $file in $files"
  cp "$files/$file" "$stage/"
done
cp "$root/res/kantrell.ico" "$stage/"
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*

# --- The version and language of the exe, from its VS_FIXEDFILEINFO and its Translation. ---------
# Offsets of a byte pattern in the exe (grep -b counts bytes with LC_ALL=C).
offsets() { grep -obUaP "$1" "$stage/KANTRELL.exe" | cut -d: -f1 || true; }
# Little-endian unsigned 16-bit words at a byte offset.
words() { od -An -tu2 -v -j "$1" -N "$(($2 * 2))" "$stage/KANTRELL.exe" | xargs; }
fixed=$(offsets '\xbd\x04\xef\xfe')
[ "$(wc -w <<<"$fixed")" -eq 1 ] || fail "KANTRELL.exe has no single version block"
# dwSignature, dwStrucVersion, then dwFileVersionMS (minor, major) and dwFileVersionLS.
read -r minor major patch build <<<"$(words $((fixed + 8)) 4)"
file_version=$major.$minor.$build.$patch
translation=$(offsets 'T\x00r\x00a\x00n\x00s\x00l\x00a\x00t\x00i\x00o\x00n\x00\x00\x00')
[ "$(wc -w <<<"$translation")" -eq 1 ] || fail "KANTRELL.exe has no single Translation"
# The value follows the key's 24 bytes, aligned to 4 bytes; its first word is the language.
value=$(((translation + 24 + 3) / 4 * 4))
read -r file_language _ <<<"$(words "$value" 2)"

# --- Codes. --------------------------------------------------------------------------------------
# A GUID from the first 128 bits of a SHA-256, marked as a name-based UUID of version 8 (RFC 9562).
guid_of() {
  local h
  h=$(sha256sum | cut -c1-32 | tr a-f A-F)
  local variant=$(((16#${h:16:1} & 3) | 8))
  printf '%s-%s-8%s-%X%s-%s\n' "${h:0:8}" "${h:8:4}" "${h:13:3}" "$variant" "${h:17:3}" "${h:20:12}"
}
upgrade_code=$(sed -n 's/.*UpgradeCode="\([0-9A-F-]*\)".*/\1/p' "$wxs")
[ -n "$upgrade_code" ] || fail "no UpgradeCode in $wxs"
# One product code per version: the same version is the same product wherever it is built.
product_code=$(printf 'KANTRELL product %s %s' "$upgrade_code" "$version" | guid_of)
# The package code names these exact bytes: every input goes into it, this script included.
package_code=$(
  cd "$stage"
  {
    printf 'KANTRELL package %s %s %s %s %s\n' "$version" "$SOURCE_DATE_EPOCH" "$file_version" \
      "$file_language" "$(wixl --version)"
    sha256sum "$wxs" "$root/scripts/build-msi.sh" | cut -d' ' -f1
    sha256sum ./*
  } | guid_of
)

# --- wixl, then the fields it leaves out or makes up. --------------------------------------------
(
  cd "$stage"
  wixl -a x64 -D "Version=$version" -D "ProductCode=$product_code" -o "$work/kantrell.msi" "$wxs"
) >"$work/wixl.log" 2>&1 || { cat "$work/wixl.log" >&2; fail "wixl failed"; }
if [ -s "$work/wixl.log" ]; then
  cat "$work/wixl.log" >&2
  fail "wixl printed the lines above; they may mean part of $wxs was ignored"
fi

msi="$work/kantrell.msi"
# A versioned file is compared by its version when installed, never by a hash.
msibuild "$msi" -q "UPDATE File SET Version = '$file_version', Language = '$file_language'
  WHERE File = 'KANTRELL.exe'"
msibuild "$msi" -q "DELETE FROM MsiFileHash WHERE File_ = 'KANTRELL.exe'"
# A name that is no 8.3 name needs a short one before it ("CHANGE~1.MD|CHANGELOG.md"), made as
# Windows makes them; wixl writes the long name alone. (The first three columns are never empty,
# so reading them with a tab, which `read` would merge, is safe.)
short_character='[A-Za-z0-9_~!#%&@^(){}'"'"'-]'
short_name="^$short_character{1,8}(\\.$short_character{1,3})?$"
declare -A taken=()
while IFS=$'\t' read -r id _ name _; do
  if [[ $name != *"|"* ]] && ! [[ $name =~ $short_name ]]; then
    base=$(tr -cd 'A-Za-z0-9_' <<<"${name%.*}" | tr '[:lower:]' '[:upper:]' | cut -c1-6)
    extension=
    if [[ $name == *.* ]]; then
      extension=$(tr -cd 'A-Za-z0-9_' <<<"${name##*.}" | tr '[:lower:]' '[:upper:]' | cut -c1-3)
    fi
    n=1
    while short=$base~$n${extension:+.$extension} && [ -n "${taken[$short]:-}" ]; do
      n=$((n + 1))
    done
    taken[$short]=1
    msibuild "$msi" -q "UPDATE File SET FileName = '$short|$name' WHERE File = '$id'"
  fi
done < <(msiinfo export "$msi" File | tail -n +4 | tr -d '\r')

time_text=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y/%m/%d %H:%M:%S')
msiinfo export "$msi" _SummaryInformation |
  sed -e "s|^9\t.*|9\t{$package_code}\r|" \
      -e "s|^\(1[23]\)\t.*|\1\t$time_text\r|" >"$work/_SummaryInformation.idt"
(cd "$work" && msibuild "$msi" -i _SummaryInformation.idt)
msiinfo suminfo "$msi" | grep -qx "Revision number (UUID): {$package_code}" ||
  fail "the package code was not set"

mkdir -p "$(dirname "$out")"
mv "$msi" "$out"
