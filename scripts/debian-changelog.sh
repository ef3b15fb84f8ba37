#!/usr/bin/env bash
# Writes the Debian changelog of the kantrell package from CHANGELOG.md: one entry per released
# version, newest first, its sections and items rewrapped to Debian's width, dated by the release
# date the changelog gives. The package is built by its own upstream, so this is its only
# changelog (a native package's).
#   debian-changelog.sh CHANGELOG.md MAINTAINER > changelog
set -euo pipefail
changelog=${1:?usage: $0 CHANGELOG.md MAINTAINER}
maintainer=${2:?usage: $0 CHANGELOG.md MAINTAINER}

# One line per release heading ("= VERSION DATE"), section heading ("# TITLE") and item
# ("- TEXT", its continuation lines joined); the Unreleased section and the preamble are left out.
flatten() {
  awk '
    function flush() { if (item != "") print "- " item; item = "" }
    /^## \[Unreleased\]/ { flush(); released = 0; next }
    match($0, /^## \[[0-9.]+\] - [0-9-]+/) {
      flush(); released = 1
      version = $2; gsub(/[][]/, "", version)
      print "= " version " " $4
      next
    }
    !released { next }
    /^### / { flush(); sub(/^### /, ""); print "# " $0; next }
    /^- / { flush(); item = substr($0, 3); next }
    /^  +[^ ]/ && item != "" { sub(/^ +/, ""); item = item " " $0; next }
    /^$/ { flush() }
    END { flush() }
  ' "$changelog"
}

first=true
while IFS= read -r line; do
  case "$line" in
    "= "*)
      read -r _ version date <<<"$line"
      $first || printf '\n -- %s  %s\n\n' "$maintainer" "$released"
      first=false
      released=$(TZ=UTC LC_ALL=C date -d "$date" -R)
      printf 'kantrell (%s) unstable; urgency=medium\n' "$version"
      ;;
    "# "*) printf '\n  [ %s ]\n' "${line#\# }" ;;
    "- "*) fold -s -w 72 <<<"${line#- }" | sed -e 's/ *$//' -e '1s/^/  * /' -e '2,$s/^/    /' ;;
  esac
done < <(flatten)
$first && { echo "no released version in $changelog" >&2; exit 1; }
printf '\n -- %s  %s\n' "$maintainer" "$released"
