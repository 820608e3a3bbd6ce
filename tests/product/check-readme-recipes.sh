#!/usr/bin/env bash
# Runs the deployment batch file of docs/README.txt, as the text gives it,
# under Wine's cmd in a throw-away Windows XP prefix of its own, from a
# folder that holds the release's files: twice, once on a store that lacks
# the MSXML 4.0 SP1 files (exit code 3), then with their DLLs laid (the run
# writes their manifests: 1). Each time the batch file ends with the
# program's exit code and prints one line, the latest run's "Result:" line,
# although the log holds both runs; the log's name is in lower case. Then
# once more with a program that cannot start and a log without a "Result:"
# line: it prints that the log lacks it.
# Usage: check-readme-recipes.sh <shipped sxsmender.exe> <source tree>
set -uo pipefail
shipped=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_tree=$(cd "$2" && pwd)
source "$source_tree/scripts/lib.sh"
scratch=$(mktemp -d "$SXS_TMP/sxs-recipes-check.XXXXXX")
trap 'sxs_wine_stop; rm -rf "$scratch"' EXIT
sxs_headless
export WINEARCH=win32

status=0
fail() { echo "$*"; status=1; }

# The batch file: the indented lines from "@echo off" to "exit /b %code%".
batch=$(tr -d '\r' <"$source_tree/docs/README.txt" |
  sed -n '/^    @echo off$/,/^    exit \/b %code%$/p' | sed 's/^    //')
[ -n "$batch" ] || { echo "docs/README.txt holds no deployment batch file"; exit 1; }

sxs_wine_start "$scratch/prefix" >/dev/null 2>&1 || { echo "no Wine prefix"; exit 1; }
deploy=$WINEPREFIX/drive_c/deploy
mkdir -p "$deploy"
cp "$shipped" "$deploy/sxsmender.exe"
sed 's/\r*$/\r/' "$source_tree/docs/logging.reg" >"$deploy/logging.reg"
printf '%s\n' "$batch" | sed 's/\r*$/\r/' >"$deploy/deploy.cmd"
machine=$(wine cmd /c 'echo %COMPUTERNAME%' </dev/null 2>/dev/null | tr -d '\r')
log_name=$(printf '%s' "$machine-sxsmender.log" | tr '[:upper:]' '[:lower:]')

# Runs the batch file; its output in $scratch/out.$1, its exit code returned.
deploy_run() {
  wine cmd /c 'C:\deploy\deploy.cmd' </dev/null >"$scratch/out.$1" 2>"$scratch/err.$1"
}
# What the batch file must print: one line, the Result entry of the run,
# whose message starts with $2.
prints_result() {
  local run=$1 expected=$2 lines
  lines=$(tr -d '\r' <"$scratch/out.$run")
  case $lines in
    *$'\n'*|'') fail "run $run: the batch file printed, not one line:"$'\n'"$lines" ;;
    *$'\t'SxsMender$'\t'419$'\t'"$expected"*) ;;
    *) fail "run $run: the batch file printed '$lines', not the Result: line '$expected...'" ;;
  esac
}

deploy_run 1
code=$?
[ $code -eq 3 ] || fail "run 1: the batch file ended with $code, not 3"
prints_result 1 "Result: 3 - Your system is missing critical files related to MSXML 4.0 SP1. "

store=$WINEPREFIX/drive_c/windows/winsxs
for dir in x86_Microsoft.MSXML2_6bd6b9abf345378f_4.1.0.0_x-ww_b319d8da/msxml4.dll \
           x86_Microsoft.MSXML2R_6bd6b9abf345378f_4.1.0.0_x-ww_29c3ad6a/msxml4r.dll; do
  mkdir -p "$store/$(dirname "$dir")"
  printf 'MZ stand-in' >"$store/$dir"
done
deploy_run 2
code=$?
[ $code -eq 1 ] || fail "run 2: the batch file ended with $code, not 1"
prints_result 2 "Result: 1 - Incorrect manifests were detected and repaired."
for run in 1 2; do
  grep -q . "$scratch/err.$run" && fail "run $run: the batch file wrote to standard error: $(head -3 "$scratch/err.$run")"
done

# The log: the lower-case name, both runs in it.
logs=$(ls "$WINEPREFIX/drive_c/Logs" 2>/dev/null | tr '\n' ' ')
[ "$logs" = "$log_name " ] || fail "C:\\Logs holds '$logs', not '$log_name'"
results=$(grep -c 'Result: ' "$WINEPREFIX/drive_c/Logs/$log_name" 2>/dev/null)
[ "$results" = 2 ] || fail "the log holds ${results:-no} Result: lines, not those of both runs"

# A machine where the program could not start, its log left by a killed run
# (entries, no Result: line), in a deployment whose environment already holds
# a variable named result: the batch file says that the log lacks the line,
# not find's "---------- file name" line nor the variable's own value.
printf '%s\r\n' 'a header' 'an entry of a killed run' >"$WINEPREFIX/drive_c/Logs/$log_name"
printf 'MZ not a program' >"$deploy/sxsmender.exe"
result='from the deployment' deploy_run 3
code=$?
[ $code -ne 0 ] || fail "run 3: a program that could not start ended the batch file with 0"
lines=$(tr -d '\r' <"$scratch/out.3")
[ "$lines" = "No Result: line in the log." ] ||
  fail "run 3: the batch file printed, not 'No Result: line in the log.':"$'\n'"$lines"

if [ $status -eq 0 ]; then
  echo "the deployment batch file of docs/README.txt under Wine's cmd: exit codes 3 then 1, one line each, the latest Result: line; the log $log_name holds both runs; with a program that could not start, the log's lack of the line"
else
  for run in 1 2; do echo "--- run $run's standard error:"; cat "$scratch/err.$run" 2>/dev/null; done
fi
exit $status
