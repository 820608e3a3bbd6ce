#!/usr/bin/env bash
# Builds sxsmender.exe and writes the release for administrators,
# dist/sxsmender-<version>.zip: sxsmender.exe, logging.reg and README.txt
# and SHA256SUMS of those three (the texts with CR LF line ends, for Notepad
# on older Windows), and beside it the zip's own sum,
# dist/sxsmender-<version>.zip.sha256. SXS_DIST chooses another folder than
# dist/. The same sources give the same zip: fixed file times and order, no
# extra fields.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

sxs_install
sxs_build_product

version=$(sed -n 's/^ *VALUE "FileVersion", "\([0-9.]*\)".*/\1/p' "$SXS_ROOT/app/SxsMender.rc")
dist=${SXS_DIST:-$SXS_ROOT/dist}
zip=$dist/sxsmender-$version.zip
stage=$(mktemp -d "$SXS_TMP/sxsmender-package.XXXXXX")
trap 'rm -rf "$stage"' EXIT

with_crlf() { sed 's/\r*$/\r/' "$1"; }
cp "$SXS_BUILD/product/app/sxsmender.exe" "$stage/sxsmender.exe"
with_crlf "$SXS_ROOT/docs/logging.reg" >"$stage/logging.reg"
with_crlf "$SXS_ROOT/docs/README.txt" >"$stage/README.txt"
files=(sxsmender.exe logging.reg README.txt)
(cd "$stage" && sha256sum "${files[@]}" | with_crlf - >SHA256SUMS)
files+=(SHA256SUMS)

# The time of the last commit (or SOURCE_DATE_EPOCH) for every file.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$SXS_ROOT" log -1 --format=%ct 2>/dev/null || echo 946684800)}
for f in "${files[@]}"; do touch -d "@$epoch" "$stage/$f"; done

mkdir -p "$dist"
rm -f "$zip" "$zip.sha256"
(cd "$stage" && TZ=UTC zip -X -q "$zip" "${files[@]}")
(cd "$dist" && sha256sum "$(basename "$zip")" | with_crlf - >"$zip.sha256")
sxs_log "wrote $zip and $zip.sha256"
