#!/usr/bin/env bash
# Runs scripts/demo.sh in a prefix of its own under SXS_TMP, without a
# display, and checks what it tells a newcomer: what it laid and broke in the
# store, one line per change and nothing else, before the run; after it the
# exit code with its meaning, then the run's "Result:" entry, then the log and
# the store, which holds the manifests of the rows whose DLL was laid and
# nothing of the row whose DLL was not.
# Usage: check-demo.sh <shipped sxsmender.exe> <source tree>
set -uo pipefail
shipped=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_tree=$(cd "$2" && pwd)
scratch=$(mktemp -d "${SXS_TMP:-/tmp}/sxs-demo-check.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

env -u DISPLAY -u WAYLAND_DISPLAY SXS_DEMO_PREFIX="$scratch/prefix" \
  SXS_BUILD="$(dirname "$(dirname "$(dirname "$shipped")")")" \
  bash "$source_tree/scripts/demo.sh" >"$scratch/output" 2>&1
code=$?
status=0
fail() { echo "$*"; status=1; }
[ $code -eq 0 ] || fail "the demo ended with $code"

# The line number of a line of the output, 0 when it has none.
line_of() { grep -n -m 1 -xF -- "$1" "$scratch/output" | cut -d: -f1 || true; }

# What the demo did to the store, exactly: the lines from the block's title
# to the blank line after it.
expected_store=$(cat <<'LINES'
The demo store before the run (C:\windows\WinSxS):
  laid:    x86_Microsoft.MSXML2_6bd6b9abf345378f_4.0.2.0_x-ww_702998db\msxml4.dll (a stand-in) and its correct manifest
  laid:    x86_Microsoft.MSXML2R_6bd6b9abf345378f_4.0.2.0_x-ww_e6d36d6b\msxml4r.dll (a stand-in) and its correct manifest
  laid:    x86_Microsoft.MSXML2_6bd6b9abf345378f_4.1.0.0_x-ww_b319d8da\msxml4.dll (a stand-in) and its correct manifest
  laid:    x86_Microsoft.MSXML2R_6bd6b9abf345378f_4.1.0.0_x-ww_29c3ad6a\msxml4r.dll (a stand-in) and its correct manifest
  laid:    x86_Microsoft.MSXML2_6bd6b9abf345378f_4.20.9821.0_x-ww_bb097095\msxml4.dll (a stand-in) and its correct manifest
  removed: Manifests\x86_Microsoft.MSXML2_6bd6b9abf345378f_4.0.2.0_x-ww_702998db.Manifest (its DLL is there)
  damaged: Manifests\x86_Microsoft.MSXML2_6bd6b9abf345378f_4.1.0.0_x-ww_b319d8da.Manifest (7 bytes of 'corrupt', a critical MSXML 4.0 SP1 one)
  left:    Manifests\x86_Microsoft.MSXML2_6bd6b9abf345378f_4.20.9818.0_x-ww_8ff50c5d.Manifest (its DLL is not installed)
  left:    Manifests\x86_Microsoft.MSXML2_6bd6b9abf345378f_4.20.9818.0_x-ww_8ff50c5d.cat (its DLL is not installed)
LINES
)
store_block=$(sed -n '/^The demo store before the run/,/^$/p' "$scratch/output" | sed '/^$/d')
[ "$store_block" = "$expected_store" ] || fail "the store before the run, as told:
$store_block"

# The store afterwards holds the manifests of the five rows whose DLL the
# demo laid, nothing of the row whose DLL it left out.
expected_after=$(sort <<'NAMES'
x86_Microsoft.MSXML2_6bd6b9abf345378f_4.0.2.0_x-ww_702998db.Manifest
x86_Microsoft.MSXML2R_6bd6b9abf345378f_4.0.2.0_x-ww_e6d36d6b.Manifest
x86_Microsoft.MSXML2_6bd6b9abf345378f_4.1.0.0_x-ww_b319d8da.Manifest
x86_Microsoft.MSXML2R_6bd6b9abf345378f_4.1.0.0_x-ww_29c3ad6a.Manifest
x86_Microsoft.MSXML2_6bd6b9abf345378f_4.20.9821.0_x-ww_bb097095.Manifest
NAMES
)
after=$(sed -n '/^MSXML 4 manifests in the store afterwards:$/,$p' "$scratch/output" |
  tail -n +2 | awk '{print $NF}' | sort)
[ "$after" = "$expected_after" ] || fail "the store afterwards, as listed:
$after"

# What the output must say, in this order: the store before the run first.
previous=0
while IFS= read -r expected; do
  at=$(line_of "$expected")
  if [ -z "$at" ]; then
    fail "missing: $expected"
  elif [ "$at" -le "$previous" ]; then
    fail "out of order: $expected"
  else
    previous=$at
  fi
done <<'LINES'
The demo store before the run (C:\windows\WinSxS):
== running C:\SxsMender\sxsmender.exe
Exit code: 1 - Incorrect manifests were detected and repaired.
The run's result entry: Result: 1 - Incorrect manifests were detected and repaired.
Log (C:\SxsMender\sxsmender.log):
MSXML 4 manifests in the store afterwards:
LINES

if [ $status -ne 0 ]; then
  echo "--- the demo's output:"
  cat "$scratch/output"
else
  echo "demo: the store before the run, the exit code with its meaning, the result entry, the log and the store"
fi
exit $status
