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
# older than 2.4 each stop the packaging without a zip, as do a key without
# its certificate and a key that is not there; an osslsigncode found too old
# is not asked to sign, one of 2.10 is, and never sees the key's password on
# its command line; with a time-stamp server that answers, the SHA-1
# signature is stamped the Authenticode way and the SHA-256 one with
# RFC 3161, and both stamps verify. Both signatures carry the program's
# name. The signed exe is left at <signed exe> for the tests that run it
# (fixture signed_exe).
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
# Both signatures carry the program's name, which the UAC prompt shows.
descriptions=$(sed 's/[[:space:]]*$//' "$scratch/verify" | grep -c '^[[:space:]]*Text description: Quorvant Sxs Mender$')
[ "$descriptions" = 2 ] || fail "$descriptions signatures, not 2, are described as Quorvant Sxs Mender"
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
refused "a key without its certificate" "needs both SXS_SIGN_CERT and SXS_SIGN_KEY" no-cert \
  SXS_SIGN_KEY="$scratch/key.pem"
refused "a key that is not there" "cannot read $scratch/no-key.pem" missing-key \
  SXS_SIGN_CERT="$scratch/cert.pem" SXS_SIGN_KEY="$scratch/no-key.pem" SXS_SIGN_PASS=throw-away
mkdir "$scratch/old-bin"
printf '#!/bin/sh\necho "$*" >>"%s"\necho "osslsigncode 2.3, using:"\n' "$scratch/old-calls" \
  >"$scratch/old-bin/osslsigncode"
chmod +x "$scratch/old-bin/osslsigncode"
refused "osslsigncode 2.3" "osslsigncode 2.3 is too old" old-tool "${signing[@]}" PATH="$scratch/old-bin:$PATH"
# Once found too old, osslsigncode is asked for nothing but its version.
[ "$(cat "$scratch/old-calls" 2>/dev/null)" = --version ] ||
  fail "osslsigncode 2.3 was called with: $(tr '\n' ';' <"$scratch/old-calls" 2>/dev/null)"

# osslsigncode 2.10 is newer than 2.4 (the versions compare by their
# numbers, not as texts), and the key's password reaches it through a file,
# never on its command line, where every user of the machine could read it:
# the real osslsigncode behind one that says it is 2.10 and notes its
# arguments.
real=$(command -v osslsigncode)
mkdir "$scratch/new-bin"
printf '#!/bin/sh\nif [ "$1" = --version ]; then echo "osslsigncode 2.10, using:"; exit 0; fi\necho "$*" >>"%s"\nexec "%s" "$@"\n' \
  "$scratch/new-calls" "$real" >"$scratch/new-bin/osslsigncode"
chmod +x "$scratch/new-bin/osslsigncode"
if package_into "$scratch/new-tool" "${signing[@]}" PATH="$scratch/new-bin:$PATH"; then
  signings=$(grep -c '^sign ' "$scratch/new-calls")
  [ "$signings" = 2 ] || fail "osslsigncode 2.10 signed $signings times, not twice"
  grep -q -- 'throw-away' "$scratch/new-calls" &&
    fail "the key's password is on osslsigncode's command line: $(grep -- throw-away "$scratch/new-calls" | head -1)"
else
  fail "osslsigncode 2.10 did not sign: $(tail -3 "$scratch/new-tool.out")"
fi

# Time-stamped by a throw-away server: the SHA-1 signature in the
# Authenticode way (the only one Windows XP reads), the SHA-256 one with
# RFC 3161, in that order; osslsigncode, given the server's certificate,
# verifies both time-stamps.
tsa=$scratch/tsa
mkdir "$tsa"
openssl req -x509 -newkey rsa:2048 -days 30 -noenc -subj "/CN=SxsMender Throw-away Time-stamps" \
  -addext extendedKeyUsage=critical,timeStamping -keyout "$tsa/tsakey.pem" -out "$tsa/tsa.pem" >/dev/null 2>&1 ||
  fail "openssl could not make the time-stamp certificate"
echo 01 >"$tsa/serial"
cat >"$tsa/tsa.cnf" <<CONFIG
[ tsa ]
default_tsa = throw_away
[ throw_away ]
serial = $tsa/serial
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256
accuracy = secs:1
ess_cert_id_alg = sha256
CONFIG
exec {server}< <(exec python3 "$(dirname "$0")/time-stamp-server.py" "$tsa" "$tsa/requests" 2>"$tsa/server.err")
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; rm -rf "$scratch"' EXIT
port=
read -r -u "$server" port || fail "the time-stamp server did not start: $(cat "$tsa/server.err")"
if [ -n "$port" ] && package_into "$scratch/stamped" "${signing[@]}" SXS_TIMESTAMP_URL="http://127.0.0.1:$port/"; then
  requests=$(tr '\n' ' ' <"$tsa/requests")
  [ "$requests" = "application/octet-stream application/timestamp-query " ] ||
    fail "the time-stamp requests, in order: '$requests', not an Authenticode one then an RFC 3161 one"
  mkdir "$scratch/stamped-files"
  unzip -q "$scratch/stamped/$name" -d "$scratch/stamped-files"
  osslsigncode verify -CAfile "$scratch/cert.pem" -TSA-CAfile "$tsa/tsa.pem" -in "$scratch/stamped-files/sxsmender.exe" \
    >"$scratch/stamped-verify" 2>&1 || fail "osslsigncode verify refuses the time-stamped exe"
  stamps=$(grep -c '^Timestamp Server Signature verification: ok' "$scratch/stamped-verify")
  [ "$stamps" = 2 ] || fail "$stamps time-stamps, not 2, verify: $(grep -i timestamp "$scratch/stamped-verify")"
else
  fail "packaging time-stamped by a server that answers failed: $(tail -3 "$scratch/stamped.out" 2>/dev/null)"
fi

if [ $status -eq 0 ]; then
  mkdir -p "$(dirname "$signed_out")"
  cp "$exe" "$signed_out"
  echo "signed $name: $(stat -c %s "$exe") bytes of exe (shipped $(stat -c %s "$shipped")), SHA-1 and nested SHA-256 by $signer at $signing_time; reproducible signed and unsigned; left at $signed_out"
fi
exit $status
