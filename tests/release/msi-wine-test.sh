#!/usr/bin/env bash
# The MSI installed as an administrator would, under Wine, in a prefix and X display of its own:
# a silent installation, the installed program run, an upgrade in place from a lower version, a
# downgrade refused, an upgrade to a higher version, and an uninstallation that leaves nothing.
#   msi-wine-test.sh MSI_DIR VERSION LOWER HIGHER STATE_DIR DISPLAY
# MSI_DIR is build-test-msis.sh's output. STATE_DIR holds the prefix; a prefix that a stopped run
# left with KANTRELL in it is made anew. Xvfb and the wineserver are stopped at the end.
set -euo pipefail
dir=$(cd "$1" && pwd)
version=$2
lower=$3
higher=$4
state=$(mkdir -p "$5" && cd "$5" && pwd)
export KANTRELL_WINE_DISPLAY=$6
root=$(cd "$(dirname "$0")/../.." && pwd)
runner="$root/scripts/run-under-wine.sh"
prefix="$state/prefix"
installed="$prefix/drive_c/Program Files/KANTRELL"
work=$(mktemp -d)
trap '"$runner" "$state" --stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
msi() { echo "$dir/KANTRELL-$1-x64.msi"; }
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }
product_code() {
  msiinfo export "$(msi "$1")" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }'
}
# Windows Installer's registry keys name a GUID by its hex digits in another order.
packed() {
  local g=${1//[\{\}-]/}
  local out="" i
  for i in 7 6 5 4 3 2 1 0 11 10 9 8 15 14 13 12; do out+=${g:$i:1}; done
  for ((i = 16; i < 32; i += 2)); do out+=${g:$((i + 1)):1}${g:$i:1}; done
  echo "$out"
}
upgrade_code=$(msiinfo export "$(msi "$version")" Property | tr -d '\r' |
  awk -F'\t' '$1 == "UpgradeCode" { print $2 }')
upgrade_key="HKLM\\Software\\Classes\\Installer\\UpgradeCodes\\$(packed "$upgrade_code")"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# Runs a Windows program; its output (with Wine's own messages) goes to the log.
log="$work/wine.log"
run() { "$runner" "$state" "$@" >>"$log" 2>&1; }
# The values under a registry key and its subkeys as "SUBKEY<TAB>NAME<TAB>VALUE" lines, SUBKEY
# the last part of the key's name; fails when the key does not exist.
values() {
  local out="$work/reg.out"
  "$runner" "$state" reg query "$1" /s >"$out" 2>&1 || return 1
  tr -d '\r' <"$out" | awk '
    /^HKEY_/ { n = split($0, parts, "\\"); subkey = parts[n]; next }
    /^    [^ ]/ { name = $1; sub(/^    [^ ]+    [^ ]+    /, ""); print subkey "\t" name "\t" $0 }'
}
# Whether a product code has an uninstall entry, in the output of values "$uninstall_key".
has_entry() { grep -q "^$1"$'\t' <<<"$2"; }
msiexec_run() {  # msiexec_run NAME ARGS...: status into $status, verbose log into $work/NAME.log
  local name=$1
  shift
  status=0
  run msiexec "$@" /qn /l*v "$(windows_path "$work/$name.log")" || status=$?
}
# What a clean prefix holds, to compare with at the end: files, and the machine's software keys.
# Windows Installer makes its own folder and keys, empty, on its first run (Windows has them from
# the start): they are left out, what is in them is not.
installer_containers() {
  printf '%s\n' ./windows/Installer
  local key
  for key in 'Classes\Installer' 'Classes\Installer\Features' 'Classes\Installer\Products' \
    'Classes\Installer\UpgradeCodes' 'Microsoft\Windows\CurrentVersion\Installer\UpgradeCodes' \
    'Microsoft\Windows\CurrentVersion\Installer\UserData' \
    'Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18' \
    'Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Components' \
    'Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Products'; do
    printf 'HKEY_LOCAL_MACHINE\\Software\\%s\n' "$key"
  done
}
snapshot() {
  (cd "$prefix/drive_c" && find . -path './users/*/Temp' -prune -o -print) |
    grep -vxF -f <(installer_containers) | LC_ALL=C sort >"$1.files"
  "$runner" "$state" reg query 'HKLM\Software' /s 2>/dev/null | tr -d '\r' |
    grep -v -e '^[0-9a-f]*:err:' -e '^$' | grep -vxF -f <(installer_containers) >"$1.reg"
}
# The installed product of version V and no other version of it.
expect_installed() {
  local v=$1 code entries
  code=$(product_code "$v")
  entries=$(values "$uninstall_key")
  has_entry "$code" "$entries" || fail "after $2: no uninstall entry for $v"
  local expected got
  expected=$(printf '%s\t%s\n' DisplayName KANTRELL DisplayVersion "$v" \
    Publisher "KANTRELL project" URLInfoAbout https://kantrell.example/ NoModify 0x1 NoRepair 0x1 |
    LC_ALL=C sort)
  got=$(awk -F'\t' -v code="$code" '$1 == code { print $2 "\t" $3 }' <<<"$entries" |
    grep -E '^(DisplayName|DisplayVersion|Publisher|URLInfoAbout|NoModify|NoRepair)'$'\t' |
    LC_ALL=C sort)
  [ "$got" = "$expected" ] || fail "after $2: uninstall entry of $v:"$'\n'"$got"
  local other
  for other in "$lower" "$version" "$higher"; do
    if [ "$other" != "$v" ] && has_entry "$(product_code "$other")" "$entries"; then
      fail "after $2: $other is still installed"
    fi
  done
  # Registered under the upgrade code as the only product of it.
  local products
  products=$(values "$upgrade_key" | cut -f2 | grep -v '^(Default)$' || true)
  [ "$products" = "$(packed "$code")" ] || fail "after $2: the upgrade code lists '$products'"
  # The files of the package, the program as built.
  (cd "$installed" 2>/dev/null && find . -type f | LC_ALL=C sort) >"$work/installed" || true
  (cd "$dir/files" && find . -type f | LC_ALL=C sort) >"$work/packed"
  cmp -s "$work/installed" "$work/packed" ||
    fail "after $2: installed files: $(xargs <"$work/installed")"
  cmp -s "$installed/KANTRELL.exe" "$dir/files/KANTRELL.exe" ||
    fail "after $2: the installed KANTRELL.exe is not the packed one"
}

# --- A clean prefix. ------------------------------------------------------------------------------
if [ -d "$installed" ] ||
  grep -qi "$(packed "$upgrade_code")" "$prefix/system.reg" 2>/dev/null; then
  echo "the prefix holds KANTRELL from an earlier run: making a new one"
  "$runner" "$state" --stop >/dev/null 2>&1 || true
  rm -rf "$prefix"
fi
"$runner" "$state" --start
snapshot "$work/before"

# --- Install, run, upgrade, refuse a downgrade, upgrade again, uninstall. -----------------------
msiexec_run install-lower /i "$(windows_path "$(msi "$lower")")"
[ "$status" -eq 0 ] || fail "installing $lower: exit status $status"
expect_installed "$lower" "installing $lower"

status=0
run 'C:\Program Files\KANTRELL\KANTRELL.exe' on off off 0 || status=$?
[ "$status" -eq 0 ] || fail "the installed KANTRELL.exe exited with $status"

msiexec_run upgrade /i "$(windows_path "$(msi "$version")")"
[ "$status" -eq 0 ] || fail "upgrading from $lower to $version: exit status $status"
expect_installed "$version" "upgrading from $lower to $version"

# Windows Installer ends with ERROR_INSTALL_FAILURE (1603); Wine passes on only its low byte (67).
msiexec_run downgrade /i "$(windows_path "$(msi "$lower")")"
[ "$status" -eq 1603 ] || [ "$status" -eq $((1603 & 255)) ] ||
  fail "installing $lower over $version: exit status $status, expected 1603"
grep -q "WIX_DOWNGRADE_DETECTED = $(product_code "$version")" "$work/downgrade.log" ||
  fail "installing $lower over $version was not refused for the newer version"
expect_installed "$version" "installing $lower over $version"

msiexec_run upgrade-higher /i "$(windows_path "$(msi "$higher")")"
[ "$status" -eq 0 ] || fail "upgrading from $version to $higher: exit status $status"
expect_installed "$higher" "upgrading from $version to $higher"

msiexec_run uninstall /x "$(product_code "$higher")"
[ "$status" -eq 0 ] || fail "uninstalling $higher: exit status $status"
[ ! -e "$installed" ] || fail "C:\\Program Files\\KANTRELL is still there"
entries=$(values "$uninstall_key")
for v in "$lower" "$version" "$higher"; do
  if has_entry "$(product_code "$v")" "$entries"; then fail "$v is still registered"; fi
done
if values "$upgrade_key" >/dev/null; then fail "the upgrade code is still registered"; fi
snapshot "$work/after"
diff "$work/before.files" "$work/after.files" >&2 || fail "files left or taken away (above)"
diff "$work/before.reg" "$work/after.reg" >&2 || fail "registry keys left or taken away (above)"

if [ "$failures" -ne 0 ]; then
  echo "--- Wine's output:" >&2
  cat "$log" >&2
  echo "$failures failures" >&2
  exit 1
fi
echo "installed $lower, ran it, upgraded to $version, refused $lower, upgraded to $higher," \
  "uninstalled"
