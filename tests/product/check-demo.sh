#!/usr/bin/env bash
# Runs scripts/demo.sh in a prefix of its own under SXS_TMP, without a
# display, and checks what it tells a newcomer: what it laid and broke in the
# store, one line per change and nothing else, before the run; after it the
# exit code with its meaning, then the run's "Result:" entry, that the box was
# skipped for lack of a display, the log, what its entries mean (each Error
# entry found and then mended), one line per row saying what the run did to
# it, and the store, which holds the manifests of the rows whose DLL was laid
# and nothing of the row whose DLL was not.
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

# A block of the output, exactly: the lines from its title to the blank line
# after it.
block_of() { sed -n "/^$1/,/^\$/p" "$scratch/output" | sed '/^$/d'; }

# Run without a display, the box had nowhere to show.
box='The message box: skipped, as there is no display (DISPLAY is not set): Wine had nowhere to show it and it returned at once. With a display it shows the outcome and waits for a click.'
[ -n "$(line_of "$box")" ] || fail "missing: $box"

# What the log's entries mean: each Error entry of a repaired row labelled as
# found, then mended by the entry that follows it.
manifests='C:\windows\WinSxS\Manifests'
expected_reading=$(cat <<LINES
Reading the log:
  SxsMender 119 "VerifyVersionInfo returned 0x00000001.": not a fault; nonzero means Windows XP (5.1) or later, so the run goes on to the store (0 would mean older Windows and exit code 10).
  Error SxsMender 205 "File size is 7 but resource size is 3489!": found, then mended: the manifest was rewritten (SxsMender 265).
  Error ResourceManifests 287 "Manifest file '$manifests\x86_Microsoft.MSXML2_6bd6b9abf345378f_4.20.9818.0_x-ww_8ff50c5d.Manifest' exists, but no DLL is present!": found, then mended: the manifest was deleted (SxsMender 293).
  Error ResourceManifests 311 "Security catalog file '$manifests\x86_Microsoft.MSXML2_6bd6b9abf345378f_4.20.9818.0_x-ww_8ff50c5d.cat' exists, but no DLL is present!": found, then mended: the catalog was deleted (SxsMender 317).
LINES
)
reading=$(block_of 'Reading the log:$')
[ "$reading" = "$expected_reading" ] || fail "what the log means, as told:
$reading"

# One line per row: what the run did to it, as the store shows.
expected_rows=$(cat <<'LINES'
What the run did to each row:
  x86_Microsoft.MSXML2_6bd6b9abf345378f_4.0.2.0_x-ww_702998db, DLL installed: manifest rewritten (it was missing)
  x86_Microsoft.MSXML2R_6bd6b9abf345378f_4.0.2.0_x-ww_e6d36d6b, DLL installed: manifest left as it was
  x86_Microsoft.MSXML2_6bd6b9abf345378f_4.1.0.0_x-ww_b319d8da, DLL installed: manifest rewritten (it differed from the built-in copy)
  x86_Microsoft.MSXML2R_6bd6b9abf345378f_4.1.0.0_x-ww_29c3ad6a, DLL installed: manifest left as it was
  x86_Microsoft.MSXML2_6bd6b9abf345378f_4.20.9818.0_x-ww_8ff50c5d, DLL not installed: manifest deleted, catalog deleted
  x86_Microsoft.MSXML2_6bd6b9abf345378f_4.20.9821.0_x-ww_bb097095, DLL installed: manifest left as it was
LINES
)
rows=$(block_of 'What the run did to each row:$')
[ "$rows" = "$expected_rows" ] || fail "what the run did to each row, as told:
$rows"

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
The message box: skipped, as there is no display (DISPLAY is not set): Wine had nowhere to show it and it returned at once. With a display it shows the outcome and waits for a click.
Log (C:\SxsMender\sxsmender.log):
Reading the log:
What the run did to each row:
MSXML 4 manifests in the store afterwards:
LINES

if [ $status -ne 0 ]; then
  echo "--- the demo's output:"
  cat "$scratch/output"
else
  echo "demo: the store before the run, the exit code with its meaning, the result entry, the box skipped, the log, what it means, each row's fate and the store"
fi
exit $status
