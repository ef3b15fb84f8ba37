#!/usr/bin/env bash
# Writes the Windows Package Manager (winget) manifests of a KANTRELL MSI, in the layout of the
# community repository (manifests/k/Kantrell/Kantrell/VERSION/):
#
#   winget-manifests.sh KANTRELL-VERSION-x64.msi OUT_DIR
#
# Version, product code and upgrade code are read from the MSI itself, the SHA-256 is the MSI's
# own, so the manifests always describe the file beside them; the release date is the day of
# SOURCE_DATE_EPOCH (default: the time of the source tree's last commit). Manifest version 1.12.0.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 KANTRELL-VERSION-x64.msi OUT_DIR" >&2
  exit 2
fi
msi=$1
out=$2
fail() { echo "winget-manifests.sh: $*" >&2; exit 1; }
[ -f "$msi" ] || fail "no MSI at $msi"

root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct HEAD)
fi
export LC_ALL=C

# One value of the MSI's Property table.
property() {
  local value
  value=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' -v name="$1" \
    'NR > 3 && $1 == name { print $2 }')
  [ -n "$value" ] || fail "$msi has no property $1"
  printf '%s' "$value"
}
version=$(property ProductVersion)
product_code=$(property ProductCode)
upgrade_code=$(property UpgradeCode)
publisher=$(property Manufacturer)
name=$(property ProductName)
sha256=$(sha256sum "$msi" | cut -d' ' -f1 | tr '[:lower:]' '[:upper:]')
release_date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%F)

id=Kantrell.Kantrell
homepage=https://kantrell.example/
dir="$out/manifests/k/Kantrell/Kantrell/$version"
rm -rf "$dir"
mkdir -p "$dir"
header() {
  printf '# Created by scripts/winget-manifests.sh of KANTRELL %s.\n' "$version"
  printf "# yaml-language-server: \$schema=%s\n\n" \
    "https://aka.ms/winget-manifest.$1.1.12.0.schema.json"
}

{
  header version
  cat <<EOF
PackageIdentifier: $id
PackageVersion: $version
DefaultLocale: en-US
ManifestType: version
ManifestVersion: 1.12.0
EOF
} >"$dir/$id.yaml"

{
  header defaultLocale
  cat <<EOF
PackageIdentifier: $id
PackageVersion: $version
PackageLocale: en-US
Publisher: $publisher
PublisherUrl: $homepage
PackageName: $name
PackageUrl: $homepage
License: MIT
ShortDescription: Puts Num Lock, Scroll Lock and Caps Lock into named states.
Description: |-
  KANTRELL.exe sets Num Lock, Scroll Lock and Caps Lock to the states it is given, for log-on
  scripts and scheduled tasks: KANTRELL.exe ON OFF OFF 3 s waits three seconds, presses each lock
  key whose state differs, and shows a small status window.
Moniker: kantrell
Tags:
- capslock
- keyboard
- numlock
- scrolllock
ManifestType: defaultLocale
ManifestVersion: 1.12.0
EOF
} >"$dir/$id.locale.en-US.yaml"

{
  header installer
  cat <<EOF
PackageIdentifier: $id
PackageVersion: $version
MinimumOSVersion: 6.1.7601.0
InstallerType: msi
Scope: machine
InstallModes:
- silent
- silentWithProgress
UpgradeBehavior: install
ReleaseDate: $release_date
AppsAndFeaturesEntries:
- DisplayName: $name
  Publisher: $publisher
  DisplayVersion: $version
  ProductCode: '$product_code'
  UpgradeCode: '$upgrade_code'
InstallationMetadata:
  DefaultInstallLocation: '%ProgramFiles%\\$name'
Installers:
- Architecture: x64
  InstallerUrl: ${homepage}releases/$version/$(basename "$msi")
  InstallerSha256: $sha256
  ProductCode: '$product_code'
ManifestType: installer
ManifestVersion: 1.12.0
EOF
} >"$dir/$id.installer.yaml"
