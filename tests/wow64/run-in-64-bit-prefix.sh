#!/usr/bin/env bash
# Runs one Windows program under Wine in a 64-bit Wine prefix of its own,
# where 32-bit programs run under WoW64, without a display.
# Usage: run-in-64-bit-prefix.sh <program> [args]
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"

sxs_headless
prefix=$(mktemp -d "$SXS_TMP/sxsmender-wow64.XXXXXX")
trap 'sxs_wine_stop; rm -rf "$prefix"' EXIT
trap 'exit 1' INT TERM  # a test stopped from outside cleans up too
sxs_wine64_start "$prefix"
wine "$@" </dev/null
