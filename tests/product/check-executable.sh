#!/usr/bin/env bash
# Checks the shipped executable: a 32-bit Windows GUI program that imports
# only the system's known DLLs (so no MinGW DLL) and only functions that
# Windows XP SP3 provides (the reviewed list in xp-sp3-imports.txt; a new
# import must be checked against XP and added there).
set -euo pipefail
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
header=$(i686-w64-mingw32-objdump -p "$exe")
status=0
grep -q '^Magic[[:space:]]*010b' <<<"$header" || { echo "not a PE32 (32-bit) image"; status=1; }
grep -q 'Subsystem[[:space:]]*00000002' <<<"$header" || { echo "not a Windows GUI program"; status=1; }
grep -Eq 'MajorOSystemVersion[[:space:]]*[0-5]$' <<<"$header" || { echo "requires a Windows newer than XP"; status=1; }
# Every DLL the import table names must be one of the system's known DLLs,
# which the loader never takes from the program's folder or the current one.
allowed="advapi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll user32.dll"
foreign=$(awk '/DLL Name:/ { print tolower($3) }' <<<"$header" | sort -u | grep -vxF -f <(tr ' ' '\n' <<<"$allowed") || true)
if [ -n "$foreign" ]; then
  echo "imports DLLs outside the allowed list ($allowed):"
  echo "$foreign"
  status=1
fi
unknown=$(comm -23 <(bash "$here/list-imports.sh" "$exe") <(sort -u "$here/xp-sp3-imports.txt"))
if [ -n "$unknown" ]; then
  echo "imports not known to be on Windows XP SP3:"
  echo "$unknown"
  status=1
fi
[ $status -eq 0 ] && echo "sxsmender.exe: PE32 GUI program, $(bash "$here/list-imports.sh" "$exe" | wc -l) imports from known DLLs, all on XP SP3"
exit $status
