#!/usr/bin/env bash
# The MSI's tables as Windows Installer reads them (msitools), and the build script's refusals.
#   msi-tables-test.sh MSI_DIR VERSION LOWER HIGHER
# MSI_DIR is build-test-msis.sh's output; VERSION is the project's version.
set -euo pipefail
dir=$(cd "$1" && pwd)
version=$2
lower=$3
higher=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
msi="$dir/KANTRELL-$version-x64.msi"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # msiinfo export writes a table's binary columns into files in the current folder

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect() {  # expect WHAT ACTUAL EXPECTED
  [ "$2" = "$3" ] || fail "$1: '$2', expected '$3'"
}
# The rows of a table, tab-separated, without msiinfo's three header lines.
rows() { msiinfo export "$2" "$1" | tail -n +4 | tr -d '\r'; }
# The same with a separator that `read` does not merge when a column is empty (a tab it would).
fields() { rows "$@" | tr '\t' '\037'; }
# The value of one column (by number) in the row whose first column is KEY.
cell() { rows "$1" "$4" | awk -F'\t' -v key="$2" -v column="$3" '$1 == key { print $column }'; }
property() { cell Property "$1" 2 "${2:-$msi}"; }
guid='^\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$'

# --- Properties: what the uninstall entry and the upgrade logic read. ---------------------------
# Every installed copy is found by this code, for ever: it must never change.
upgrade_code='{AC8DC48D-1D96-48DD-80B5-0DBEB775DEDC}'
while read -r name value; do
  expect "property $name" "$(property "$name")" "$value"
done <<EOF
ProductName KANTRELL
ProductVersion $version
Manufacturer KANTRELL project
UpgradeCode $upgrade_code
ALLUSERS 1
ARPNOMODIFY 1
ARPNOREPAIR 1
ARPURLINFOABOUT https://kantrell.example/
ARPPRODUCTICON kantrell.ico
SecureCustomProperties WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED
EOF
rows Icon "$msi" >/dev/null
cmp -s Icon/Icon.kantrell.ico "$root/res/kantrell.ico" ||
  fail "the uninstall entry's icon is not the program's"

# One product code per version; a package code per package.
declare -A products=() packages=()
for v in "$lower" "$version" "$higher"; do
  m="$dir/KANTRELL-$v-x64.msi"
  expect "UpgradeCode of $v" "$(property UpgradeCode "$m")" "$upgrade_code"
  product=$(property ProductCode "$m")
  package=$(msiinfo suminfo "$m" | sed -n 's/^Revision number (UUID): //p')
  [[ $product =~ $guid ]] || fail "product code of $v: '$product'"
  [[ $package =~ $guid ]] || fail "package code of $v: '$package'"
  products[$product]=$v
  packages[$package]=$v
done
expect "distinct product codes" "${#products[@]}" 3
expect "distinct package codes" "${#packages[@]}" 3
# The same version from the same files, built again elsewhere: the same bytes, product code
# included.
mkdir "$work/again"
TMPDIR="$work/again" "$root/scripts/build-msi.sh" "$version" "$dir/files" "$work/again/k.msi"
cmp -s "$msi" "$work/again/k.msi" || fail "a second build of $version differs"

# --- Summary information: a 64-bit, compressed package. ----------------------------------------
summary=$(msiinfo suminfo "$msi")
grep -qx 'Template: x64;1033' <<<"$summary" || fail "platform and language: $summary"
grep -qx 'Source: 2 (2)' <<<"$summary" || fail "not a compressed package: $summary"
grep -qx 'Version: 500 (1f4)' <<<"$summary" || fail "Windows Installer version: $summary"

# --- Where it installs: C:\Program Files\KANTRELL, every component 64-bit. ----------------------
expect "INSTALLDIR" "$(cell Directory INSTALLDIR 2 "$msi")/$(cell Directory INSTALLDIR 3 "$msi")" \
  "ProgramFiles64Folder/KANTRELL"
expect "ProgramFiles64Folder" "$(cell Directory ProgramFiles64Folder 2 "$msi")" TARGETDIR
expect "directories" "$(rows Directory "$msi" | wc -l)" 3
while IFS=$'\037' read -r component _ directory attributes _ keypath; do
  expect "directory of $component" "$directory" INSTALLDIR
  (((attributes & 256) != 0)) || fail "component $component is not 64-bit (attributes $attributes)"
  expect "key path of $component" "$keypath" "$component"
done < <(fields Component "$msi")
expect "components" "$(rows Component "$msi" | wc -l)" 4

# --- Files: the program's own version; long names with 8.3 names before them. ------------------
for v in "$lower" "$version" "$higher"; do
  m="$dir/KANTRELL-$v-x64.msi"
  expect "KANTRELL.exe version in the $v package" "$(cell File KANTRELL.exe 5 "$m")" "$version.0"
  expect "KANTRELL.exe language in the $v package" "$(cell File KANTRELL.exe 6 "$m")" 0
done
short_part='[A-Za-z0-9_~!#%&@^(){}'"'"'-]'
short="^$short_part{1,8}(\\.$short_part{1,3})?$"
while IFS=$'\037' read -r file _ name size version_column _; do
  short_name=${name%%|*}
  [[ $short_name =~ $short ]] || fail "file name of $file: '$name' has no valid short name"
  expect "long name of $file" "${name#*|}" "$file"
  expect "size of $file" "$size" "$(stat -c %s "$dir/files/$file")"
  hashed=$(cell MsiFileHash "$file" 1 "$msi")
  # Versioned files are compared by version, the others by hash.
  if [ -n "$version_column" ]; then
    [ -z "$hashed" ] || fail "$file has a version and a hash"
  else
    [ -n "$hashed" ] || fail "$file has neither a version nor a hash"
  fi
done < <(fields File "$msi")
expect "files" "$(rows File "$msi" | wc -l)" 4
expect "cabinet" "$(rows Media "$msi" | cut -f2,4)" $'4\t#kantrell.cab'

# Installed exactly as packed: the same bytes, nothing else.
msiextract -C "$work/extracted" "$msi" >/dev/null
(cd "$dir/files" && find . -type f | sort) >"$work/packed"
(cd "$work/extracted/KANTRELL" && find . -type f | sort) >"$work/installed"
diff "$work/packed" "$work/installed" >&2 || fail "the MSI installs other files"
while read -r file; do
  cmp -s "$dir/files/$file" "$work/extracted/KANTRELL/$file" || fail "$file differs in the MSI"
done <"$work/packed"

# --- Upgrades: a lower version is removed first, a higher one refuses the installation. ----------
# Columns: UpgradeCode, VersionMin, VersionMax, Language, Attributes, Remove, ActionProperty;
# 1 = migrate feature states, 2 = only detect; neither bound includes this version itself.
expect "upgrade rows" "$(rows Upgrade "$msi" | sort)" "$(
  printf '%s\t\t%s\t\t1\t\tWIX_UPGRADE_DETECTED\n' "$upgrade_code" "$version"
  printf '%s\t%s\t\t\t2\t\tWIX_DOWNGRADE_DETECTED\n' "$upgrade_code" "$version"
)"
expect "launch condition" "$(rows LaunchCondition "$msi" | cut -f1)" "NOT WIX_DOWNGRADE_DETECTED"

# The order of the actions that matter, and nothing after InstallFinalize.
sequence() { rows "$1" "$msi" | awk -F'\t' '{ print $3, $1 }' | sort -n | cut -d' ' -f2; }
in_order() {  # in_order TABLE ACTION...
  local table=$1 actions
  shift
  actions=$(sequence "$table" | grep -xF -f <(printf '%s\n' "$@") | xargs)
  expect "order in $table" "$actions" "$*"
}
in_order InstallExecuteSequence FindRelatedProducts LaunchConditions InstallValidate \
  RemoveExistingProducts InstallInitialize InstallFiles InstallFinalize
in_order InstallUISequence FindRelatedProducts LaunchConditions ExecuteAction
expect "last action" "$(sequence InstallExecuteSequence | tail -1)" InstallFinalize
# No dialogs and no custom actions: msiexec /qn has nothing to skip.
tables=$(msiinfo tables "$msi")
if grep -qx Dialog <<<"$tables"; then fail "the package has dialogs"; fi
expect "custom actions" "$(rows CustomAction "$msi")" ""

# --- The build script's refusals. ----------------------------------------------------------------
for bad in 1.2 1.2.3.4 256.0.0 1.256.0 1.0.65536 01.0.0 1.0.x ""; do
  if "$root/scripts/build-msi.sh" "$bad" "$dir/files" "$work/bad.msi" 2>"$work/bad.log" ||
    [ -e "$work/bad.msi" ]; then
    fail "version '$bad' was taken"
  fi
  grep -q "is not major.minor.build" "$work/bad.log" ||
    fail "version '$bad': $(cat "$work/bad.log")"
done
# Anything wixl prints fails the build: here an attribute it does not know, which it would skip.
mkdir -p "$work/tree/scripts" "$work/tree/packaging/windows" "$work/tree/res"
cp "$root/scripts/build-msi.sh" "$work/tree/scripts/"
cp "$root/res/kantrell.ico" "$work/tree/res/"
wxs="$work/tree/packaging/windows/kantrell.wxs"
sed 's|<File Id="LICENSE"|<File ShortName="LICENCE" Id="LICENSE"|' \
  "$root/packaging/windows/kantrell.wxs" >"$wxs"
grep -q 'ShortName="LICENCE"' "$wxs" || fail "no File to change"
if SOURCE_DATE_EPOCH=1700000000 "$work/tree/scripts/build-msi.sh" "$version" "$dir/files" \
  "$work/warned.msi" 2>"$work/warned.log" || [ -e "$work/warned.msi" ]; then
  fail "a wixl warning did not fail the build"
fi
grep -q "ShortName" "$work/warned.log" || fail "wixl's warning not shown: $(cat "$work/warned.log")"

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "KANTRELL-$version-x64.msi: tables, payload, upgrade rows and build refusals as expected"
