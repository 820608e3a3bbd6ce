#!/usr/bin/env bash
# Runs scripts/package.sh into a scratch folder, unpacks the zip and checks
# it: exactly its four files, the shipped executable itself, logging.reg and
# README.txt as in docs/, sums that match, and beside the zip only its own
# sum, which matches too; every text with each line ended in one CR LF, the
# sums read by sha256sum -c once the CRs are gone; and packaged again, later,
# the same zip byte for byte.
# Usage: check-package.sh <shipped sxsmender.exe> <source tree>
set -euo pipefail
shipped=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_tree=$(cd "$2" && pwd)
scratch=$(mktemp -d "${SXS_TMP:-/tmp}/sxs-package-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Runs scripts/package.sh with SXS_DIST=$1, unsigned whatever the caller's
# environment names for signing.
package_into() {
  env -u SXS_SIGN_CERT -u SXS_SIGN_KEY -u SXS_SIGN_PASS -u SXS_TIMESTAMP_URL \
    SXS_DIST="$1" SXS_BUILD="$(dirname "$(dirname "$(dirname "$shipped")")")" \
    bash "$source_tree/scripts/package.sh" >/dev/null
}
package_into "$scratch/dist"
zip=$scratch/dist/sxsmender-2.1.4.1.zip
status=0
fail() { echo "$*"; status=1; }
[ -f "$zip" ] || { echo "no $zip"; ls "$scratch/dist"; exit 1; }
# The same sources give the same zip whenever they are packaged: once more,
# 2 s later at least (zip keeps file times to 2 s), into another folder.
sleep 2
package_into "$scratch/again"
cmp -s "$zip" "$scratch/again/$(basename "$zip")" || fail "packaged again 2 s later, the zip differs"
# Each line of a text ends in exactly one CR LF, the last line too.
ends_in_crlf() {
  [ -s "$1" ] || { fail "$1 is empty or missing"; return 1; }
  local other
  other=$(LC_ALL=C grep -c -v $'^[^\r]*\r$' "$1" || true)
  [ "$other" -eq 0 ] || fail "$1: $other lines do not end in exactly one CR LF"
  [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = 0a ] || fail "$1: its last line has no line end"
}
# sha256sum -c of a sums file in CR LF, its CRs stripped.
sums_match() { tr -d '\r' <"$1" | sha256sum --quiet -c - || fail "a sum in $1 does not match"; }

beside=$(ls -A "$scratch/dist" | sort | tr '\n' ' ')
[ "$beside" = "sxsmender-2.1.4.1.zip sxsmender-2.1.4.1.zip.sha256 " ] || fail "dist/ holds: $beside"
cd "$scratch/dist"
ends_in_crlf sxsmender-2.1.4.1.zip.sha256 || true
[ "$(tr -d '\r' <sxsmender-2.1.4.1.zip.sha256 | awk '{print $2}')" = sxsmender-2.1.4.1.zip ] ||
  fail "sxsmender-2.1.4.1.zip.sha256 does not name the zip alone"
sums_match sxsmender-2.1.4.1.zip.sha256

listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$listed" = "README.txt SHA256SUMS logging.reg sxsmender.exe " ] || fail "zip holds: $listed"
mkdir "$scratch/unpacked"
unzip -q "$zip" -d "$scratch/unpacked"
cd "$scratch/unpacked"

cmp -s sxsmender.exe "$shipped" || fail "sxsmender.exe is not the shipped executable"
# Each text holds what its file in docs/ holds, line for line without the
# line ends (docs/ keeps some texts with CR LF, others with LF).
for text in logging.reg README.txt; do
  ends_in_crlf "$text" || continue
  cmp -s <(sed 's/\r$//' "$text") <(sed 's/\r$//' "$source_tree/docs/$text") ||
    fail "$text differs from docs/$text"
done
ends_in_crlf SHA256SUMS || true
summed=$(tr -d '\r' <SHA256SUMS | awk '{print $2}' | sort | tr '\n' ' ')
[ "$summed" = "README.txt logging.reg sxsmender.exe " ] || fail "SHA256SUMS covers: $summed"
sums_match SHA256SUMS

[ $status -eq 0 ] && echo "$(basename "$zip"): $(stat -c %s "$zip") bytes, 4 files, sums match, the zip's own sum beside it"
exit $status
