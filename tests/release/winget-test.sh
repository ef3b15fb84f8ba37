#!/usr/bin/env bash
# The winget manifests that scripts/winget-manifests.sh writes for an MSI: valid against the
# published 1.12.0 schemas (ajv, offline), and naming that MSI's version, product code, upgrade
# code, SHA-256 and file name. A manifest with one fault must fail the same validation.
#   winget-test.sh MSI_DIR VERSION      (MSI_DIR is build-test-msis.sh's output)
set -euo pipefail
dir=$(cd "$1" && pwd)
version=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ ! -d "$here/node_modules/ajv" ]; then
  echo "the validator's packages are missing: run scripts/setup-debian.sh" \
    "(or npm ci --prefix tests/release)" >&2
  exit 1
fi
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
validate() { node "$here/validate-winget.mjs" "$@"; }

msi="$dir/KANTRELL-$version-x64.msi"
"$root/scripts/winget-manifests.sh" "$msi" "$work/out"
manifests="$work/out/manifests/k/Kantrell/Kantrell/$version"
[ -d "$manifests" ] || { echo "no manifests in $manifests" >&2; exit 1; }
validate "$manifests"/*.yaml || fail "the manifests do not validate"

property() {
  msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' -v name="$1" '$1 == name { print $2 }'
}
installer="$manifests/Kantrell.Kantrell.installer.yaml"
for line in "PackageVersion: $version" \
  "  InstallerSha256: $(sha256sum "$msi" | cut -d' ' -f1 | tr '[:lower:]' '[:upper:]')" \
  "  InstallerUrl: https://kantrell.example/releases/$version/KANTRELL-$version-x64.msi" \
  "  ProductCode: '$(property ProductCode)'" "  UpgradeCode: '$(property UpgradeCode)'" \
  "  DisplayVersion: $version" "InstallerType: msi" "Scope: machine" "- Architecture: x64"; do
  grep -qxF -e "$line" "$installer" || fail "the installer manifest lacks '$line'"
done

# One fault each, in a copy: the validation must catch it, and name the field.
# Columns: the manifest (Kantrell.Kantrell<this>.yaml), the sed pattern and its replacement, the
# fault, and the field the validation must name.
while IFS='|' read -r type from to what field; do
  file=Kantrell.Kantrell$type.yaml
  rm -rf "$work/bad" && cp -r "$manifests" "$work/bad"
  sed -i "s|$from|$to|" "$work/bad/$file"
  cmp -s "$manifests/$file" "$work/bad/$file" && { fail "$what: nothing changed"; continue; }
  if validate "$work/bad"/*.yaml >"$work/bad.log" 2>&1; then
    fail "$what: validated"
  elif ! grep -q "$field" "$work/bad.log"; then
    fail "$what: $(cat "$work/bad.log")"
  fi
done <<'EOF'
.installer|InstallerSha256: \([0-9A-F]*\)|InstallerSha256: \1A|a hash too long|InstallerSha256
.installer|^ReleaseDate: .*|ReleaseDate: 2026-02-30|a day that does not exist|ReleaseDate
.installer|^Scope: machine|Scope: computer|an unknown scope|Scope
.locale.en-US|^License: .*|License:|an empty licence|License
|^ManifestVersion: 1.12.0|ManifestVersion: 1.10.0|another manifest version|ManifestVersion
|^PackageVersion: .*|PackageVersion: 9.9.9|a version the other files lack|PackageVersion
EOF

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "winget manifests of KANTRELL-$version-x64.msi: valid and naming the MSI"
