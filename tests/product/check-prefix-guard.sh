#!/usr/bin/env bash
# Runs the prefix guard of scripts/lib.sh (sxs_wine_start) on a table of
# folders. One that holds anything of someone else's, be it only dot-files
# (a home folder, say), is refused and left exactly as it was; one that is
# missing, empty or marked as made by the scripts is taken and made afresh.
# Wine's commands are stubbed out: nothing of Wine starts.
# Usage: check-prefix-guard.sh <source tree>
set -uo pipefail
source "$1/scripts/lib.sh"
wineboot() { :; }
wineserver() { :; }
wine() { :; }
sxs_prefix_arch() { echo "$WINEARCH"; }  # the kind that was asked for

scratch=$(mktemp -d "$SXS_TMP/sxs-prefix-guard.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "$*"; status=1; }

# The folder's files and folders with the sums of the files.
contents() { (cd "$1" && find . -mindepth 1 -printf '%y %p\n' | sort && find . -type f -exec sha256sum {} + | sort); }

# Case name, expected outcome (refused or taken), then the paths to create
# below the folder (a trailing / makes a folder); "-" leaves the folder out.
while read -r name outcome paths; do
  folder=$scratch/$name
  if [ "$paths" != "-" ]; then
    mkdir -p "$folder"
    for path in $paths; do
      case $path in
        */) mkdir -p "$folder/$path" ;;
        *) mkdir -p "$(dirname "$folder/$path")"; echo "$name $path" >"$folder/$path" ;;
      esac
    done
  fi
  before=$( [ -e "$folder" ] && contents "$folder" )
  ( sxs_wine_start "$folder" ) 2>/dev/null
  result=$?
  if [ "$outcome" = refused ]; then
    [ $result -ne 0 ] || fail "$name: taken as a prefix"
    [ -d "$folder" ] && [ "$(contents "$folder")" = "$before" ] || fail "$name: changed"
  else
    [ $result -eq 0 ] || fail "$name: refused"
    [ "$(ls -A "$folder" 2>&1)" = "$SXS_PREFIX_MARKER" ] || fail "$name: not made afresh"
  fi
done <<TABLE
only-dot-files        refused .profile .bashrc
only-a-dot-folder     refused .wine/system.reg
a-visible-file        refused notes.txt
a-visible-folder      refused drive_c/
missing               taken   -
empty                 taken
made-by-the-scripts   taken   $SXS_PREFIX_MARKER drive_c/windows/ system.reg
TABLE

[ $status -eq 0 ] && echo "prefix guard: folders of others refused and kept, missing, empty and own ones taken"
exit $status
