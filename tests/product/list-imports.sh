#!/usr/bin/env bash
# Lists the functions a Windows executable imports, one "dll function" line
# each, DLL names in lower case, sorted.
set -euo pipefail
i686-w64-mingw32-objdump -p "$1" | awk '
  /DLL Name:/ { dll = tolower($3); next }
  dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ { print dll, $NF }
  /^$/ { if (dll != "") dll = "" }' | sort -u
