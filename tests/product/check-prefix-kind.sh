#!/usr/bin/env bash
# The kinds of Wine prefix the scripts make (scripts/lib.sh), with this
# machine's Wine, which has the 64-bit loader beside the 32-bit one: the
# standard prefix (sxs_wine_start) is 32-bit, the WoW64 tests' prefix
# (sxs_wine64_start) is 64-bit, each as its system.reg names it. A boot that
# leaves a prefix of the other kind is refused.
# Usage: check-prefix-kind.sh <source tree>
set -uo pipefail
source "$1/scripts/lib.sh"
sxs_headless

scratch=$(mktemp -d "$SXS_TMP/sxs-prefix-kind.XXXXXX")
trap 'sxs_wine_stop; rm -rf "$scratch"' EXIT
status=0
fail() { echo "$*"; status=1; }

# Each boot in a subshell of its own; its wineserver is stopped there.
boot() { ( "$1" "$2" </dev/null; result=$?; sxs_wine_stop; exit $result ); }

boot sxs_wine_start "$scratch/standard" 2>/dev/null || fail "standard prefix: refused"
[ "$(sxs_prefix_arch "$scratch/standard")" = win32 ] ||
  fail "standard prefix: '#arch=$(sxs_prefix_arch "$scratch/standard")', not win32"

boot sxs_wine64_start "$scratch/wow64" 2>/dev/null || fail "64-bit prefix: refused"
[ "$(sxs_prefix_arch "$scratch/wow64")" = win64 ] ||
  fail "64-bit prefix: '#arch=$(sxs_prefix_arch "$scratch/wow64")', not win64"

# A Wine that makes 64-bit prefixes whatever it is told.
(
  wineboot() { printf 'WINE REGISTRY Version 2\n\n#arch=win64\n' >"$WINEPREFIX/system.reg"; }
  wineserver() { :; }
  wine() { :; }
  sxs_wine_start "$scratch/other-kind"
) 2>/dev/null && fail "a 64-bit prefix taken as the standard one"

[ $status -eq 0 ] && echo "prefix kinds: the standard prefix is win32, the WoW64 one win64, another kind refused"
exit $status
