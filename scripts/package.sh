#!/usr/bin/env bash
# Builds sxsmender.exe and writes the release for administrators,
# dist/sxsmender-<version>.zip: sxsmender.exe, logging.reg and README.txt
# and SHA256SUMS of those three (the texts with CR LF line ends, for Notepad
# on older Windows), and beside it the zip's own sum,
# dist/sxsmender-<version>.zip.sha256. SXS_DIST chooses another folder than
# dist/. The same sources give the same zip: fixed file times and order, no
# extra fields.
#
# Given a certificate and its key (SXS_SIGN_CERT, SXS_SIGN_KEY, both PEM
# files; SXS_SIGN_PASS the key's password, if it has one), sxsmender.exe is
# signed with Authenticode before it is summed and zipped: a SHA-1 signature,
# the one Windows XP reads, with a SHA-256 one nested in it for later
# Windows. SXS_TIMESTAMP_URL names a time-stamp server for both (an
# Authenticode time-stamp on the SHA-1 signature, an RFC 3161 one on the
# SHA-256). The signing time is the release's time, the same as the files'
# (SOURCE_DATE_EPOCH, else the last commit's), so a release signed without a
# time-stamp is the same byte for byte at every packaging.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# osslsigncode 2.4 is the first to take -time (before it: -st).
sign_minimum=2.4

sxs_install
sxs_build_product

version=$(sed -n 's/^ *VALUE "FileVersion", "\([0-9.]*\)".*/\1/p' "$SXS_ROOT/app/SxsMender.rc")
dist=${SXS_DIST:-$SXS_ROOT/dist}
zip=$dist/sxsmender-$version.zip
# The time of the last commit (or SOURCE_DATE_EPOCH): every file's time and
# the signing time.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$SXS_ROOT" log -1 --format=%ct 2>/dev/null || echo 946684800)}

signing=
if [ -n "${SXS_SIGN_CERT:-}${SXS_SIGN_KEY:-}" ]; then
  [ -n "${SXS_SIGN_CERT:-}" ] && [ -n "${SXS_SIGN_KEY:-}" ] ||
    { echo "package.sh: signing needs both SXS_SIGN_CERT and SXS_SIGN_KEY" >&2; exit 1; }
  for f in "$SXS_SIGN_CERT" "$SXS_SIGN_KEY"; do
    [ -r "$f" ] || { echo "package.sh: cannot read $f" >&2; exit 1; }
  done
  command -v osslsigncode >/dev/null ||
    { echo "package.sh: osslsigncode is not installed; it signs the release" >&2; exit 1; }
  found=$(osslsigncode --version 2>&1 | sed -n '1s/^osslsigncode \([0-9][0-9.]*\).*/\1/p')
  if [ -z "$found" ] ||
     [ "$(printf '%s\n%s\n' "$sign_minimum" "$found" | sort -V | head -1)" != "$sign_minimum" ]; then
    echo "package.sh: osslsigncode ${found:-of an unknown version} is too old to sign the release;" \
         "it needs $sign_minimum or later (-time, -nest)" >&2
    exit 1
  fi
  signing=1
fi

stage=$(mktemp -d "$SXS_TMP/sxsmender-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# Signs $1 into $2 with the digest $3; the further arguments go before -in.
sign_with() {
  local in=$1 out=$2 digest=$3
  shift 3
  local args=(sign -certs "$SXS_SIGN_CERT" -key "$SXS_SIGN_KEY" -h "$digest" -time "$epoch"
              -n "Quorvant Sxs Mender" "$@")
  if [ -n "${SXS_SIGN_PASS:-}" ]; then
    osslsigncode "${args[@]}" -readpass <(printf '%s' "$SXS_SIGN_PASS") -in "$in" -out "$out" >/dev/null
  else
    osslsigncode "${args[@]}" -in "$in" -out "$out" >/dev/null
  fi
}

with_crlf() { sed 's/\r*$/\r/' "$1"; }
if [ -n "$signing" ]; then
  sxs_log "signing sxsmender.exe (SHA-1, nested SHA-256)${SXS_TIMESTAMP_URL:+, time-stamped by $SXS_TIMESTAMP_URL}"
  sha1=(); sha256=()
  if [ -n "${SXS_TIMESTAMP_URL:-}" ]; then sha1=(-t "$SXS_TIMESTAMP_URL"); sha256=(-ts "$SXS_TIMESTAMP_URL"); fi
  sign_with "$SXS_BUILD/product/app/sxsmender.exe" "$stage/sha1.exe" sha1 "${sha1[@]}"
  sign_with "$stage/sha1.exe" "$stage/sxsmender.exe" sha256 -nest "${sha256[@]}"
  rm "$stage/sha1.exe"
else
  cp "$SXS_BUILD/product/app/sxsmender.exe" "$stage/sxsmender.exe"
fi
with_crlf "$SXS_ROOT/docs/logging.reg" >"$stage/logging.reg"
with_crlf "$SXS_ROOT/docs/README.txt" >"$stage/README.txt"
files=(sxsmender.exe logging.reg README.txt)
(cd "$stage" && sha256sum "${files[@]}" | with_crlf - >SHA256SUMS)
files+=(SHA256SUMS)

for f in "${files[@]}"; do touch -d "@$epoch" "$stage/$f"; done

mkdir -p "$dist"
rm -f "$zip" "$zip.sha256"
(cd "$stage" && TZ=UTC zip -X -q "$zip" "${files[@]}")
(cd "$dist" && sha256sum "$(basename "$zip")" | with_crlf - >"$zip.sha256")
sxs_log "wrote $zip and $zip.sha256${signing:+ (sxsmender.exe signed)}"
