#!/usr/bin/env bash
# The settings of the scripts, left out and given: SXS_BUILD (the build
# folder, by default build/ in the source tree, wherever the script is run
# from), SXS_TMP (the folder of scratch folders, by default /tmp, exported to
# what the scripts start), WINEDEBUG (by default -all, exported), and the
# prefixes of test.sh (a new folder in SXS_TMP) and demo.sh (SXS_DEMO_PREFIX,
# by default sxsmender-demo in SXS_TMP). test.sh and demo.sh run from a copy
# whose lib.sh is the real one with the steps that install, build and start
# Wine replaced by ones that record what they were given: nothing is built
# and no Wine starts.
# Usage: check-script-defaults.sh <source tree>
set -uo pipefail
source_tree=$(cd "$1" && pwd)
scratch=$(mktemp -d "${SXS_TMP:-/tmp}/sxs-script-defaults.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "$*"; status=1; }

# What lib.sh sets, then what a program it starts sees, one a line; run from
# / with only the settings given as arguments (NAME=value).
lib_settings() {
  (cd / && env -u SXS_BUILD -u SXS_TMP -u WINEDEBUG "$@" bash -c '
    source "$0/scripts/lib.sh"
    printf "%s\n" "$SXS_BUILD" "$SXS_TMP" "$WINEDEBUG"
    bash -c "printf \"%s\n\" \"\$SXS_TMP\" \"\$WINEDEBUG\""' "$source_tree")
}
expect_lib() {
  local name=$1 expected=$2
  shift 2
  [ "$(lib_settings "$@")" = "$expected" ] || fail "lib.sh, $name: $(lib_settings "$@" | tr '\n' ' ')"
}
expect_lib "nothing given" "$source_tree/build
/tmp
-all
/tmp
-all"
expect_lib "all given" "$scratch/build
$scratch/tmp
+loaddll
$scratch/tmp
+loaddll" SXS_BUILD="$scratch/build" SXS_TMP="$scratch/tmp" WINEDEBUG=+loaddll

# The copy of the scripts with the recording steps.
mkdir -p "$scratch/copy/scripts" "$scratch/tmp"
cp "$source_tree/scripts/test.sh" "$source_tree/scripts/demo.sh" "$scratch/copy/scripts/"
cat >"$scratch/copy/scripts/lib.sh" <<LIB
source "$source_tree/scripts/lib.sh"
record() { printf '%s\n' "\$*" >>"$scratch/record"; }
sxs_install() { :; }
sxs_build_product() { :; }
sxs_build_tests() { :; }
sxs_headless() { :; }
sxs_wine_start() { record "prefix \$1"; [ -d "\$1" ] && record "(it exists)"; [ "\$SXS_REFUSE" = no ]; }
sxs_wine_stop() { :; }
ctest() { record "ctest \$*"; }
LIB
# Runs a copied script with only the settings given (NAME=value) and
# prints what it recorded.
recorded() {
  local script=$1
  shift
  : >"$scratch/record"
  (cd / && env -u SXS_BUILD -u SXS_TMP -u SXS_DEMO_PREFIX SXS_REFUSE=no "$@" \
    bash "$scratch/copy/scripts/$script" >/dev/null 2>&1)
  cat "$scratch/record"
}
expect_run() {
  local script=$1 name=$2 pattern=$3
  shift 3
  local got
  got=$(recorded "$script" "$@")
  # shellcheck disable=SC2053 # the pattern is a glob on purpose
  [[ $got == $pattern ]] || fail "$script, $name: recorded $(tr '\n' ' ' <<<"$got")"
}

tests="--output-on-failure -j$(nproc) --timeout 900"
expect_run test.sh "SXS_BUILD left out" "prefix $scratch/tmp/sxsmender-test.*
(it exists)
ctest --test-dir $source_tree/build/tests $tests" SXS_TMP="$scratch/tmp"
expect_run test.sh "SXS_BUILD given" "prefix $scratch/tmp/sxsmender-test.*
(it exists)
ctest --test-dir $scratch/build/tests $tests" SXS_TMP="$scratch/tmp" SXS_BUILD="$scratch/build"
[ -z "$(ls -A "$scratch/tmp")" ] || fail "test.sh left its prefix behind: $(ls -A "$scratch/tmp")"
# demo.sh always meets a refused prefix here, which ends it before anything
# else, with a failure.
# Its default prefix is a folder of this machine that a demo run leaves
# behind: the record says it exists exactly when it is there.
default_demo="prefix /tmp/sxsmender-demo"
[ -d /tmp/sxsmender-demo ] && default_demo+=$'\n(it exists)'
expect_run demo.sh "nothing given" "$default_demo" SXS_REFUSE=yes
expect_run demo.sh "SXS_TMP given" "prefix $scratch/tmp/sxsmender-demo" SXS_REFUSE=yes \
  SXS_TMP="$scratch/tmp"
expect_run demo.sh "SXS_DEMO_PREFIX given" "prefix $scratch/demo" SXS_REFUSE=yes \
  SXS_TMP="$scratch/tmp" SXS_DEMO_PREFIX="$scratch/demo"
(cd / && env SXS_REFUSE=yes bash "$scratch/copy/scripts/demo.sh" >/dev/null 2>&1) &&
  fail "demo.sh, prefix refused: exit 0"

[ $status -eq 0 ] && echo "script settings: defaults when left out, the given ones otherwise"
exit $status
