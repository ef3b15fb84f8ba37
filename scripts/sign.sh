#!/usr/bin/env bash
# Signs the Windows files of a release (Authenticode, with osslsigncode), as a step of its own
# after scripts/release.sh, from a checkout of the release's commit:
#
#   scripts/sign.sh [DIST_DIR]          (default dist/)
#
# The certificate and its private key come from the environment, either as one PKCS#12 file
#   KANTRELL_SIGN_PKCS12=signing.p12    [KANTRELL_SIGN_PASSWORD=...]
# or as PEM files (the certificate file may carry the intermediate certificates after it)
#   KANTRELL_SIGN_CERT=cert.pem KANTRELL_SIGN_KEY=key.pem   [KANTRELL_SIGN_PASSWORD=...]
# and optionally
#   KANTRELL_SIGN_CAFILE=roots.pem      the roots a signature must chain to when it is verified
#                                       (default: osslsigncode's, the system's CA bundle)
#   KANTRELL_SIGN_TIME=SECONDS          the signing time written into the signatures (default:
#                                       now); with a fixed time the same files, key and
#                                       osslsigncode version give the same bytes
#   KANTRELL_SIGN_TIMESTAMP_URL=URL     an RFC 3161 time-stamping service that countersigns, so
#                                       that the signature outlives the certificate
#
# KANTRELL.exe is signed first. The zip and the MSI are then made again from the signed program,
# so that both install the signed KANTRELL.exe, and the MSI is signed last. Each signature is
# verified: intact, made by the given certificate, chained to a trusted root. Last, the winget
# manifests are written for the signed MSI and SHA256SUMS is made again. The release folder is
# changed only when every step has succeeded.
set -euo pipefail
# Paths given on the command line and in the environment are taken from where it is started.
project=$(cd "$(dirname "$0")/.." && pwd)
dist=$(cd "${1:-$project/dist}" && pwd)
fail() { echo "sign.sh: $*" >&2; exit 1; }

shopt -s nullglob
zips=("$dist"/KANTRELL-*-win64.zip)
msis=("$dist"/KANTRELL-*-x64.msi)
shopt -u nullglob
if [ ${#zips[@]} -ne 1 ] || [ ${#msis[@]} -ne 1 ]; then
  fail "$dist does not hold one KANTRELL-<version>-win64.zip and one KANTRELL-<version>-x64.msi"
fi
version=${zips[0]##*/KANTRELL-}
version=${version%-win64.zip}
[ "${msis[0]}" = "$dist/KANTRELL-$version-x64.msi" ] ||
  fail "the zip and the MSI are of two versions"

work=$(mktemp -d "${TMPDIR:-/tmp}/kantrell-sign.XXXXXX")
trap 'rm -rf "$work"' EXIT
umask 022

# --- The signing material, and the certificate the signatures must name. -------------------------
# The password never goes on a command line, where every user could read it.
password=()
openssl_password=(-passin pass:)
if [ -n "${KANTRELL_SIGN_PASSWORD:-}" ]; then
  (umask 077 && printf '%s' "$KANTRELL_SIGN_PASSWORD" >"$work/password")
  password=(-readpass "$work/password")
  openssl_password=(-passin env:KANTRELL_SIGN_PASSWORD)
fi
if [ -n "${KANTRELL_SIGN_PKCS12:-}" ]; then
  [ -f "$KANTRELL_SIGN_PKCS12" ] || fail "no PKCS#12 file at $KANTRELL_SIGN_PKCS12"
  signer=(-pkcs12 "$KANTRELL_SIGN_PKCS12" "${password[@]}")
  # Files exported by older Windows use algorithms OpenSSL 3 keeps in its legacy provider.
  openssl pkcs12 -in "$KANTRELL_SIGN_PKCS12" -clcerts -nokeys "${openssl_password[@]}" \
    -out "$work/leaf.pem" 2>/dev/null ||
    openssl pkcs12 -legacy -in "$KANTRELL_SIGN_PKCS12" -clcerts -nokeys "${openssl_password[@]}" \
      -out "$work/leaf.pem" 2>"$work/openssl.log" ||
    { cat "$work/openssl.log" >&2; fail "cannot read $KANTRELL_SIGN_PKCS12"; }
elif [ -n "${KANTRELL_SIGN_CERT:-}" ] && [ -n "${KANTRELL_SIGN_KEY:-}" ]; then
  [ -f "$KANTRELL_SIGN_CERT" ] || fail "no certificate at $KANTRELL_SIGN_CERT"
  [ -f "$KANTRELL_SIGN_KEY" ] || fail "no key at $KANTRELL_SIGN_KEY"
  signer=(-certs "$KANTRELL_SIGN_CERT" -key "$KANTRELL_SIGN_KEY" "${password[@]}")
  openssl x509 -in "$KANTRELL_SIGN_CERT" -out "$work/leaf.pem" 2>"$work/openssl.log" ||
    { cat "$work/openssl.log" >&2; fail "cannot read $KANTRELL_SIGN_CERT"; }
  # The first certificate of the file must be the key's own.
  key_public=$(openssl pkey -in "$KANTRELL_SIGN_KEY" -pubout "${openssl_password[@]}" \
    2>"$work/openssl.log") ||
    { cat "$work/openssl.log" >&2; fail "cannot read $KANTRELL_SIGN_KEY"; }
  [ "$key_public" = "$(openssl x509 -in "$work/leaf.pem" -noout -pubkey)" ] ||
    fail "the first certificate in $KANTRELL_SIGN_CERT is not that of $KANTRELL_SIGN_KEY"
else
  fail "no certificate: set KANTRELL_SIGN_PKCS12, or KANTRELL_SIGN_CERT and KANTRELL_SIGN_KEY"
fi
leaf_hash=$(openssl x509 -in "$work/leaf.pem" -outform DER | sha256sum | cut -d' ' -f1)

sign_options=(-h sha256 -n KANTRELL -i https://kantrell.example/)
[ -z "${KANTRELL_SIGN_TIME:-}" ] || sign_options+=(-time "$KANTRELL_SIGN_TIME")
[ -z "${KANTRELL_SIGN_TIMESTAMP_URL:-}" ] || sign_options+=(-ts "$KANTRELL_SIGN_TIMESTAMP_URL")
verify_options=(-require-leaf-hash "sha256:$leaf_hash")
[ -z "${KANTRELL_SIGN_CAFILE:-}" ] || verify_options+=(-CAfile "$KANTRELL_SIGN_CAFILE")

# Signs IN into OUT and verifies OUT; osslsigncode's own report only when something fails.
sign() {
  rm -f "$2"
  osslsigncode sign "${signer[@]}" "${sign_options[@]}" -in "$1" -out "$2" \
    >"$work/osslsigncode.log" 2>&1 ||
    { cat "$work/osslsigncode.log" >&2; fail "cannot sign $(basename "$1")"; }
  osslsigncode verify "${verify_options[@]}" -in "$2" >"$work/osslsigncode.log" 2>&1 ||
    { cat "$work/osslsigncode.log" >&2; fail "the signature of $(basename "$1") does not verify"; }
}

# --- The release's files, unsigned, and made again by this checkout. ---------------------------
stage="$work/stage"
mkdir "$stage"
unzip -q "${zips[0]}" -d "$stage"
if osslsigncode extract-signature -in "$stage/KANTRELL.exe" -out "$work/signature" \
  >/dev/null 2>&1; then
  fail "KANTRELL.exe in $(basename "${zips[0]}") is signed already"
fi
SOURCE_DATE_EPOCH=$(git -C "$project" log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C
# shellcheck source=scripts/windows-packages.sh
source "$project/scripts/windows-packages.sh"
# What is signed must be what the release's commit builds: this checkout must make the same zip and
# MSI from the same program.
mkdir "$work/again"
windows_packages "$version" "$stage" "$work/again"
for file in "${zips[0]}" "${msis[0]}"; do
  cmp -s "$file" "$work/again/$(basename "$file")" ||
    fail "this checkout ($(git -C "$project" rev-parse --short HEAD)) does not make" \
      "$(basename "$file") again; check out the release's commit"
done

# --- Program, packages, MSI. --------------------------------------------------------------------
sign "$stage/KANTRELL.exe" "$work/KANTRELL.exe"
mv "$work/KANTRELL.exe" "$stage/KANTRELL.exe"
mkdir "$work/signed"
windows_packages "$version" "$stage" "$work/signed"
msi=KANTRELL-$version-x64.msi
sign "$work/signed/$msi" "$work/$msi"
mv "$work/$msi" "$work/signed/$msi"

winget_for_msi "$version" "$work/signed"

rm -rf "$dist/winget"
mv "$work/signed/KANTRELL-$version-win64.zip" "$work/signed/$msi" "$work/signed/winget" "$dist/"
release_sums "$dist"
echo "signed KANTRELL.exe and $msi of release $version in $dist:"
cat "$dist/SHA256SUMS"
