#!/usr/bin/env bash
# scripts/sign.sh with a throw-away certificate made here: the signed program and MSI verify, a
# changed byte does not, the zip and the MSI carry the same signed program, the checksums and the
# winget manifest follow the signed MSI, a fixed signing time gives the same bytes from a PKCS#12
# file as from a PEM pair, and what must be refused is.
#   sign-test.sh MSI_DIR VERSION        (MSI_DIR is build-test-msis.sh's output)
set -euo pipefail
payload=$(cd "$1/files" && pwd)
version=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
zip=KANTRELL-$version-win64.zip
msi=KANTRELL-$version-x64.msi

# A self-signed code-signing certificate, as a PEM pair and as a password-protected PKCS#12 file.
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
  -subj "/CN=KANTRELL test signing" -addext "keyUsage=critical,digitalSignature" \
  -addext "extendedKeyUsage=codeSigning" 2>openssl.log || { cat openssl.log >&2; exit 1; }
openssl pkcs12 -export -in cert.pem -inkey key.pem -out cert.p12 -passout pass:test-password
openssl req -x509 -newkey rsa:2048 -nodes -keyout other-key.pem -out other-cert.pem -days 2 \
  -subj "/CN=Someone else" 2>openssl.log || { cat openssl.log >&2; exit 1; }

# An unsigned release as scripts/release.sh makes it, of the files of this build.
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH
# shellcheck source=scripts/windows-packages.sh
source "$root/scripts/windows-packages.sh"
mkdir unsigned stage
cp "$payload"/* stage/
windows_packages "$version" stage unsigned >/dev/null
# The Linux package stands for itself: signing leaves it as it is, and lists it.
deb=kantrell_${version}_amd64.deb
echo "the Linux package" >"unsigned/$deb"
release_sums unsigned
release() { rm -rf "$1" && cp -r unsigned "$1"; }
signing_time=$(date +%s)

sign() {  # sign DIST [VAR=VALUE...]: sign.sh with only the given signing variables
  local dist=$1
  shift
  env -u KANTRELL_SIGN_PKCS12 -u KANTRELL_SIGN_PASSWORD -u KANTRELL_SIGN_CERT -u KANTRELL_SIGN_KEY \
    -u KANTRELL_SIGN_CAFILE -u KANTRELL_SIGN_TIMESTAMP_URL KANTRELL_SIGN_TIME="$signing_time" \
    "$@" "$root/scripts/sign.sh" "$dist" >"$dist.log" 2>&1
}
verify() { osslsigncode verify -CAfile cert.pem -in "$1" >verify.log 2>&1; }

# --- Signed from the PKCS#12 file. -------------------------------------------------------------
release p12
if sign p12 KANTRELL_SIGN_PKCS12=cert.p12 KANTRELL_SIGN_PASSWORD=test-password \
  KANTRELL_SIGN_CAFILE=cert.pem; then
  mkdir p12/zip p12/msi
  unzip -q "p12/$zip" -d p12/zip
  msiextract -C p12/msi "p12/$msi" >/dev/null
  verify "p12/$msi" || fail "the signed MSI does not verify: $(cat verify.log)"
  verify p12/zip/KANTRELL.exe || fail "the signed KANTRELL.exe does not verify: $(cat verify.log)"
  cmp -s p12/zip/KANTRELL.exe p12/msi/KANTRELL/KANTRELL.exe ||
    fail "the MSI does not install the zip's signed KANTRELL.exe"
  for file in README.md LICENSE CHANGELOG.md; do
    cmp -s "$payload/$file" "p12/zip/$file" || fail "$file changed in the signed zip"
  done
  # Without its signature the program is the unsigned build again, byte for byte: a signed
  # release can be compared with a build of its commit.
  osslsigncode remove-signature -in p12/zip/KANTRELL.exe -out unsigned.exe >/dev/null 2>&1
  cmp -s unsigned.exe "$payload/KANTRELL.exe" || fail "without its signature, KANTRELL.exe differs"
  (cd p12 && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not match the signed files"
  manifest=$(find p12/winget -name '*.installer.yaml')
  grep -qix "  InstallerSha256: $(sha256sum "p12/$msi" | cut -d' ' -f1)" "$manifest" ||
    fail "the winget manifest does not name the signed MSI's SHA-256"
  cmp -s "p12/$deb" "unsigned/$deb" || fail "the .deb changed"
  grep -q " $deb\$" p12/SHA256SUMS || fail "SHA256SUMS lost the .deb"

  # One changed byte, in the program's code and in the MSI's cabinet: the digest no longer matches.
  # The byte is inverted, so that it changes whatever it was.
  invert() {
    local byte
    byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
    # shellcheck disable=SC2059  # the format is the escaped byte itself
    printf "\\x$(printf %02x $((255 - byte)))" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
  }
  cp p12/zip/KANTRELL.exe changed.exe
  invert changed.exe $(($(stat -c %s changed.exe) / 3))
  cp "p12/$msi" changed.msi
  cabinet=$(grep -obUaP 'MSCF' changed.msi | head -1 | cut -d: -f1)
  invert changed.msi $((cabinet + 3000))
  cmp -s changed.exe p12/zip/KANTRELL.exe && fail "changed.exe was not changed"
  cmp -s changed.msi "p12/$msi" && fail "changed.msi was not changed"
  for file in changed.exe changed.msi; do
    if verify "$file"; then
      fail "$file verifies"
    else
      grep -q MISMATCH verify.log ||
        fail "$file fails for another reason than its digest: $(cat verify.log)"
    fi
  done
  # Trusting another root, the signature does not verify either.
  osslsigncode verify -CAfile other-cert.pem -in "p12/$msi" >/dev/null 2>&1 &&
    fail "the MSI verifies against another root"
else
  fail "sign.sh with a PKCS#12 file failed: $(cat p12.log)"
fi

# --- Signed again from the PEM pair at the same time: the same bytes. ---------------------------
release pem
if sign pem KANTRELL_SIGN_CERT=cert.pem KANTRELL_SIGN_KEY=key.pem \
  KANTRELL_SIGN_CAFILE=cert.pem; then
  for file in "$zip" "$msi" SHA256SUMS; do
    cmp -s "p12/$file" "pem/$file" || fail "$file signed from the PEM pair differs"
  done
else
  fail "sign.sh with a PEM pair failed: $(cat pem.log)"
fi

# --- Refusals, each leaving the release folder as it was. -----------------------------------------
refused() {  # refused WHAT DIST EXPECTED_MESSAGE [VAR=VALUE...]
  local what=$1 dist=$2 message=$3
  shift 3
  find "$dist" -type f -exec sha256sum {} + | sort >"$dist.before"
  if sign "$dist" "$@"; then
    fail "$what: signed"
  else
    grep -q "$message" "$dist.log" || fail "$what: $(cat "$dist.log")"
  fi
  find "$dist" -type f -exec sha256sum {} + | sort | cmp -s - "$dist.before" ||
    fail "$what: the release folder changed"
}
refused "signed twice" p12 "signed already" KANTRELL_SIGN_PKCS12=cert.p12 \
  KANTRELL_SIGN_PASSWORD=test-password KANTRELL_SIGN_CAFILE=cert.pem
release none
refused "no certificate" none "no certificate"
release wrong-password
refused "a wrong password" wrong-password "cannot read" KANTRELL_SIGN_PKCS12=cert.p12 \
  KANTRELL_SIGN_PASSWORD=wrong
release mismatched
refused "a key of another certificate" mismatched "is not that of" KANTRELL_SIGN_CERT=cert.pem \
  KANTRELL_SIGN_KEY=other-key.pem
release untrusted
refused "a root that did not issue it" untrusted "does not verify" KANTRELL_SIGN_PKCS12=cert.p12 \
  KANTRELL_SIGN_PASSWORD=test-password KANTRELL_SIGN_CAFILE=other-cert.pem
# A release this checkout did not make: its README differs from the one the MSI would carry.
release foreign
mkdir foreign-stage
unzip -q "foreign/$zip" -d foreign-stage
echo "changed" >>foreign-stage/README.md
(cd foreign-stage && zip -X -D -9 -q "../foreign/$zip" KANTRELL.exe README.md LICENSE CHANGELOG.md)
refused "a release of another tree" foreign "does not make" KANTRELL_SIGN_CERT=cert.pem \
  KANTRELL_SIGN_KEY=key.pem KANTRELL_SIGN_CAFILE=cert.pem

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "sign.sh: signed program and MSI verify, changed bytes do not, refusals hold"
