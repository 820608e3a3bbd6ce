#!/usr/bin/env bash
# Runs scripts/package.sh with a throw-away self-signed certificate made here
# (its key under a password) and checks the signed release: osslsigncode,
# given that certificate as its CA file, verifies a SHA-1 signature that
# names the signer and a SHA-256 one nested in it, both signed at
# SOURCE_DATE_EPOCH; with the signature removed the exe is the shipped one;
# the sums inside and beside the zip are those of the signed files; packaged
# twice with one SOURCE_DATE_EPOCH and no time-stamp server, the zips are
# the same byte for byte, and so are two unsigned ones. A time-stamp server
# that does not answer, a certificate without its key and an osslsigncode
# older than 2.4 each stop the packaging without a zip. The signed exe is
# left at <signed exe> for the tests that run it (fixture signed_exe).
# Usage: check-signed-package.sh <shipped sxsmender.exe> <source tree> <signed exe>
set -uo pipefail
shipped=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_tree=$(cd "$2" && pwd)
signed_out=$3
scratch=$(mktemp -d "${SXS_TMP:-/tmp}/sxs-signed-package-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
rm -f "$signed_out"

status=0
fail() { echo "$*"; status=1; }
epoch=1700000000
signer="/CN=SxsMender Throw-away Signer/O=Package Check"
openssl req -x509 -newkey rsa:2048 -days 30 -subj "$signer" -addext extendedKeyUsage=codeSigning \
  -keyout "$scratch/key.pem" -out "$scratch/cert.pem" -passout pass:throw-away >/dev/null 2>&1 ||
  { echo "openssl could not make the certificate"; exit 1; }

# Runs scripts/package.sh into $1 with SOURCE_DATE_EPOCH fixed and no
# signing but what the further arguments give it (NAME=value). Its output
# goes to $1.out.
package_into() {
  local dist=$1
  shift
  env -u SXS_SIGN_CERT -u SXS_SIGN_KEY -u SXS_SIGN_PASS -u SXS_TIMESTAMP_URL SOURCE_DATE_EPOCH=$epoch SXS_DIST="$dist" \
    SXS_BUILD="$(dirname "$(dirname "$(dirname "$shipped")")")" "$@" \
    bash "$source_tree/scripts/package.sh" >"$dist.out" 2>&1
}
signing=(SXS_SIGN_CERT="$scratch/cert.pem" SXS_SIGN_KEY="$scratch/key.pem" SXS_SIGN_PASS=throw-away)
name=sxsmender-2.1.4.1.zip

package_into "$scratch/signed" "${signing[@]}" || { cat "$scratch/signed.out"; exit 1; }
package_into "$scratch/signed-again" "${signing[@]}" || fail "the second signed packaging failed"
cmp -s "$scratch/signed/$name" "$scratch/signed-again/$name" ||
  fail "two signed packages of one SOURCE_DATE_EPOCH differ"
package_into "$scratch/unsigned" || fail "the unsigned packaging failed"
package_into "$scratch/unsigned-again" || fail "the second unsigned packaging failed"
cmp -s "$scratch/unsigned/$name" "$scratch/unsigned-again/$name" ||
  fail "two unsigned packages of one SOURCE_DATE_EPOCH differ"

# Both releases: the zip's sum beside it and the sums inside it match.
for kind in signed unsigned; do
  (cd "$scratch/$kind" && tr -d '\r' <"$name.sha256" | sha256sum --quiet -c -) ||
    fail "$kind: the zip's own sum does not match"
  mkdir "$scratch/$kind-files"
  unzip -q "$scratch/$kind/$name" -d "$scratch/$kind-files" || fail "$kind: the zip does not unpack"
  (cd "$scratch/$kind-files" && tr -d '\r' <SHA256SUMS | sha256sum --quiet -c -) ||
    fail "$kind: a sum in SHA256SUMS does not match its file"
done
cmp -s "$scratch/unsigned-files/sxsmender.exe" "$shipped" || fail "the unsigned release's exe is not the shipped one"
exe=$scratch/signed-files/sxsmender.exe
cmp -s "$exe" "$shipped" && fail "the signed release's exe is the unsigned shipped one"

osslsigncode verify -CAfile "$scratch/cert.pem" -in "$exe" >"$scratch/verify" 2>&1 ||
  fail "osslsigncode verify refuses the signed exe"
# The signatures, in order: index, digest, signer, signing time, verdict.
signing_time=$(LC_ALL=C TZ=UTC date -d "@$epoch" '+%b %e %H:%M:%S %Y GMT')
summary=$(sed 's/[[:space:]]*$//' "$scratch/verify" | sed -n \
  -e 's/^Signature Index: \([0-9]*\).*/signature \1/p' \
  -e 's/^Message digest algorithm  : \(.*\)/digest \1/p' \
  -e '/^Signer.s certificate:/,/Serial/s/^[[:space:]]*Subject: \(.*\)/signer \1/p' \
  -e 's/^[[:space:]]*Signing time: \(.*\)/time \1/p' \
  -e 's/^Signature verification: \(.*\)/verification \1/p' \
  -e 's/^Number of verified signatures: \(.*\)/verified \1/p')
expected="signature 0
digest SHA1
signer $signer
time $signing_time
verification ok
signature 1
digest SHA256
signer $signer
time $signing_time
verification ok
verified 2"
[ "$summary" = "$expected" ] || fail "osslsigncode verify says:
$summary
--- expected:
$expected
--- its whole output:
$(cat "$scratch/verify")"
osslsigncode remove-signature -in "$exe" -out "$scratch/unsigned.exe" >/dev/null 2>&1 &&
  cmp -s "$scratch/unsigned.exe" "$shipped" || fail "without its signature the signed exe is not the shipped one"

# What stops the packaging, with a message and without a zip.
refused() {
  local what=$1 message=$2 dist=$scratch/refused-$3
  shift 3
  if package_into "$dist" "$@"; then
    fail "$what: packaged all the same"
  else
    grep -q -- "$message" "$dist.out" || fail "$what: no message with '$message': $(tail -3 "$dist.out")"
  fi
  [ ! -e "$dist/$name" ] || fail "$what: a zip was written"
}
refused "a time-stamp server that does not answer" "Connection refused" timestamp \
  "${signing[@]}" SXS_TIMESTAMP_URL=http://127.0.0.1:9/
refused "a certificate without its key" "needs both SXS_SIGN_CERT and SXS_SIGN_KEY" no-key \
  SXS_SIGN_CERT="$scratch/cert.pem"
mkdir "$scratch/old-bin"
printf '#!/bin/sh\necho "osslsigncode 2.3, using:"\n' >"$scratch/old-bin/osslsigncode"
chmod +x "$scratch/old-bin/osslsigncode"
refused "osslsigncode 2.3" "osslsigncode 2.3 is too old" old-tool "${signing[@]}" PATH="$scratch/old-bin:$PATH"

if [ $status -eq 0 ]; then
  mkdir -p "$(dirname "$signed_out")"
  cp "$exe" "$signed_out"
  echo "signed $name: $(stat -c %s "$exe") bytes of exe (shipped $(stat -c %s "$shipped")), SHA-1 and nested SHA-256 by $signer at $signing_time; reproducible signed and unsigned; left at $signed_out"
fi
exit $status
