#!/usr/bin/env bash
# The version is written once, as the CMake project version; the code and the resource script
# are generated from it. The README, the documents in docs/ and the man page name it in prose, so
# every copy there is checked against it here: the release files' names, the winget manifests'
# folder and address, the file version, and the MSI's product code, which the version decides.
#   check-version.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: $0 SOURCE_DIR}"
version=$(sed -n 's/^project(KANTRELL VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
shown=${version%.*}  # what the programs show: major.minor
failures=0
fail() { echo "$1" >&2; failures=$((failures + 1)); }

# Each copy: FILE, a pattern with one group around the version, and the version it must be.
check() {
  local file=$1 pattern=$2 wanted=$3 match
  while IFS= read -r match; do
    [[ $match =~ $pattern ]] || fail "$file: grep found '$match', which bash does not match"
    [ "${BASH_REMATCH[1]}" = "$wanted" ] ||
      fail "$file names version ${BASH_REMATCH[1]} where the project is $wanted"
  done < <(grep -oE "$pattern" "$file" || true)
}

# The MSI's codes as scripts/build-msi.sh makes them: the upgrade code of every version, and the
# product code of this one, from the first 128 bits of a SHA-256 of the upgrade code and the
# version, marked as a name-based UUID of version 8.
upgrade_code=$(sed -n 's/.*UpgradeCode="\([0-9A-F-]*\)".*/\1/p' packaging/windows/kantrell.wxs)
[ -n "$upgrade_code" ] || { echo "no UpgradeCode in packaging/windows/kantrell.wxs" >&2; exit 1; }
hash=$(printf 'KANTRELL product %s %s' "$upgrade_code" "$version" | sha256sum | cut -c1-32 | tr a-f A-F)
product_code=$(printf '%s-%s-8%s-%X%s-%s' "${hash:0:8}" "${hash:8:4}" "${hash:13:3}" \
  $(((16#${hash:16:1} & 3) | 8)) "${hash:17:3}" "${hash:20:12}")

shopt -s nullglob
documents=(README.md docs/*.md)
for file in "${documents[@]}"; do
  check "$file" 'kantrell_([0-9.]+)_amd64\.deb' "$version"
  check "$file" 'KANTRELL-([0-9.]+)-(win64\.zip|x64\.msi)' "$version"
  check "$file" 'file version ([0-9.]+)\.0' "$version"
  # shellcheck disable=SC2016 # the backticks are Markdown's, not the shell's
  check "$file" '`([0-9]+\.[0-9]+\.[0-9]+)\.0`' "$version"
  check "$file" 'Kantrell[/\\]Kantrell[/\\]([0-9.]+[0-9])' "$version"
  check "$file" 'kantrell\.example/releases/([0-9.]+[0-9])/' "$version"
  check "$file" 'ProductCode of ([0-9.]+[0-9])' "$version"
  # Every MSI code named in braces is the upgrade code or this version's product code.
  while IFS= read -r code; do
    [ "$code" = "$upgrade_code" ] || [ "$code" = "$product_code" ] ||
      fail "$file names {$code}, which is neither the upgrade code nor the product code of $version ($product_code)"
  done < <(grep -oE '\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}' "$file" | tr -d '{}')
done
check docs/kantrell.1 '^\.TH KANTRELL 1 "[^"]*" "kantrell ([0-9.]+)"' "$shown"
# The man page's header must be there at all.
grep -qE '^\.TH KANTRELL 1 ' docs/kantrell.1 || fail "docs/kantrell.1 has no .TH line"

[ "$failures" -eq 0 ] || exit 1
echo "every copy of the version in ${documents[*]} and docs/kantrell.1 is $version"
