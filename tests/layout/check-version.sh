#!/usr/bin/env bash
# The version is written once, as the CMake project version; the code and the resource script
# are generated from it. The README and the man page name it in prose, so every copy there is
# checked against it here.
#   check-version.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: $0 SOURCE_DIR}"
version=$(sed -n 's/^project(KANTRELL VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 1; }
shown=${version%.*}  # what the programs show: major.minor
failures=0

# Each copy: FILE, a pattern with one group around the version, and the version it must be.
check() {
  local file=$1 pattern=$2 wanted=$3 found
  while IFS= read -r found; do
    if [ "$found" != "$wanted" ]; then
      echo "$file names version $found where the project is $wanted" >&2
      failures=$((failures + 1))
    fi
  done < <(grep -oE "$pattern" "$file" | sed -E "s/$pattern/\\1/")
}

check README.md 'kantrell_([0-9.]+)_amd64\.deb' "$version"
check README.md 'KANTRELL-([0-9.]+)-(win64\.zip|x64\.msi)' "$version"
check README.md 'file version ([0-9.]+)\.0' "$version"
check docs/kantrell.1 '^\.TH KANTRELL 1 "[^"]*" "kantrell ([0-9.]+)"' "$shown"
# The man page's header must be there at all.
grep -qE '^\.TH KANTRELL 1 ' docs/kantrell.1 || { echo "docs/kantrell.1 has no .TH line" >&2; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "every copy of the version in README.md and docs/kantrell.1 is $version"
