#!/usr/bin/env bash
# Checks the shipped executable: a 32-bit Windows GUI program that imports
# only the system's known DLLs (so no MinGW DLL) and only functions that
# Windows XP SP3 provides (the reviewed list in xp-sp3-imports.txt; a new
# import must be checked against XP and added there), and, when a README is
# given, that the size it states ("Small: about N bytes") is within 2% of the
# built size.
# Usage: check-executable.sh <sxsmender.exe> [<README.md>]
set -euo pipefail
exe=$1
readme=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
header=$(i686-w64-mingw32-objdump -p "$exe")
status=0
grep -q '^Magic[[:space:]]*010b' <<<"$header" || { echo "not a PE32 (32-bit) image"; status=1; }
grep -q 'Subsystem[[:space:]]*00000002' <<<"$header" || { echo "not a Windows GUI program"; status=1; }
# The version a field pair names (Major<name>Version, Minor<name>Version)
# must lie between 4.0 and 5.1: the XP loader refuses a program whose
# subsystem version is above its own 5.1.
version_within_xp() {
  awk -v name="$1" '
    $1 == "Major" name "Version" { major = $2 }
    $1 == "Minor" name "Version" { minor = $2 }
    END { v = major * 100 + minor; exit !(major != "" && minor != "" && v >= 400 && v <= 501) }' <<<"$header"
}
for field in OSystem Subsystem; do
  version_within_xp $field || { echo "Major${field}Version.Minor${field}Version is outside 4.0 to 5.1"; status=1; }
done
# DllCharacteristics: terminal-server aware (0x8000: on a Remote Desktop host
# the system gives it the machine's Windows folder), NX compatible (0x100) and
# relocatable (0x40, ASLR).
characteristics=$(awk '$1 == "DllCharacteristics" { print $2 }' <<<"$header")
for flag in 8000 0100 0040; do
  (( 16#${characteristics:-0} & 16#$flag )) || { echo "DllCharacteristics ${characteristics:-missing} lacks 0x$flag"; status=1; }
done
# The shipped file stays small: a download for administrators.
size=$(stat -c %s "$exe")
max_size=300000
echo "sxsmender.exe: $size bytes (at most $max_size)"
[ "$size" -le $max_size ] || { echo "larger than $max_size bytes"; status=1; }
if [ -n "$readme" ]; then
  stated=$(tr '\n' ' ' <"$readme" | grep -o 'Small: about [0-9,]* bytes' | head -n 1 | tr -dc '0-9')
  if [ -z "$stated" ]; then
    echo "$readme states no size (\"Small: about N bytes\")"
    status=1
  elif [ $(( (stated > size ? stated - size : size - stated) * 50 )) -gt "$size" ]; then
    echo "$readme states about $stated bytes, more than 2% off the built $size; write about $(( (size + 500) / 1000 )),000"
    status=1
  else
    echo "$readme states about $stated bytes: within 2% of $size"
  fi
fi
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
[ $status -eq 0 ] && echo "sxsmender.exe: PE32 GUI program, DllCharacteristics 0x$characteristics, $(bash "$here/list-imports.sh" "$exe" | wc -l) imports from known DLLs, all on XP SP3"
exit $status
