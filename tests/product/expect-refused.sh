#!/usr/bin/env bash
# Runs check-executable.sh on an executable that imports a DLL outside the
# allowed list and expects the check to fail, naming that DLL in its list.
set -uo pipefail
exe=$1
dll=$2
here=$(cd "$(dirname "$0")" && pwd)
output=$(bash "$here/check-executable.sh" "$exe")
status=$?
echo "$output"
[ $status -ne 0 ] || { echo "the check accepted an executable that imports $dll"; exit 1; }
awk '/outside the allowed list/ { listing = 1; next } listing && / / { listing = 0 } listing' \
  <<<"$output" | grep -qxF "$dll" || { echo "the check did not name $dll as outside the list"; exit 1; }
