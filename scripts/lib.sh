# Shared steps of the build, test and demo scripts. Sourced, not run.

SXS_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SXS_BUILD=${SXS_BUILD:-$SXS_ROOT/build}
export WINEDEBUG=${WINEDEBUG:--all}
# The folder under which the test, display and package scripts make their
# scratch folders (exported: the checks that CTest runs read it too).
export SXS_TMP=${SXS_TMP:-/tmp}

sxs_log() { printf '== %s\n' "$*" >&2; }

# Installs the cross toolchain, Wine (its 32-bit and 64-bit loaders), CMake,
# GoogleTest, the X server of the display tests (Xvfb), zip/unzip for the
# release, osslsigncode for its signature, openssl for the tests' throw-away
# certificate and python3 for their throw-away time-stamp server when
# missing. wine64 changes which wineserver every Wine process on the machine
# gets, so it comes here, before any test starts, never during a run.
sxs_install() {
  local packages=(wine wine32:i386 wine64 g++-mingw-w64-i686-win32 g++-mingw-w64-i686-posix
                  binutils-mingw-w64-i686 cmake make googletest xvfb zip unzip osslsigncode openssl
                  python3)
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  sxs_log "installing: ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# The product tree: sxsmender.exe with the win32-threads toolchain.
sxs_build_product() {
  sxs_log "building sxsmender.exe"
  cmake -S "$SXS_ROOT" -B "$SXS_BUILD/product" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$SXS_ROOT/cmake/mingw-i686.cmake" -DSXS_THREAD_MODEL=win32 >/dev/null
  cmake --build "$SXS_BUILD/product" -j"$(nproc)"
}

# The test tree: test programs and benchmarks with the posix-threads toolchain.
sxs_build_tests() {
  sxs_log "building the tests"
  cmake -S "$SXS_ROOT" -B "$SXS_BUILD/tests" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$SXS_ROOT/cmake/mingw-i686.cmake" -DSXS_THREAD_MODEL=posix \
    -DSXS_BUILD_TESTS=ON \
    -DSXS_SHIPPED_EXE="$SXS_BUILD/product/app/sxsmender.exe" >/dev/null
  cmake --build "$SXS_BUILD/tests" -j"$(nproc)"
}

# What runs from here on under Wine gets no display: a message box then
# returns at once instead of waiting for a click. (A display, if there is
# one, shows the boxes; the tests that want one start their own Xvfb.)
sxs_headless() {
  unset DISPLAY WAYLAND_DISPLAY
}

# An X server of our own (Xvfb) as the display from here on; it is ready
# when it reports its display number.
sxs_xvfb_start() {
  local fifo number
  fifo=$(mktemp -u "$SXS_TMP/sxs-xvfb.XXXXXX")
  mkfifo "$fifo"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$fifo" </dev/null >/dev/null 2>&1 &
  SXS_XVFB_PID=$!
  read -r -t 60 number <"$fifo" || number=
  rm -f "$fifo"
  if [ -z "$number" ]; then
    sxs_log "Xvfb did not start"
    return 1
  fi
  unset WAYLAND_DISPLAY
  export DISPLAY=:$number
  sxs_log "Xvfb on display $DISPLAY"
}

sxs_xvfb_stop() {
  [ -n "${SXS_XVFB_PID:-}" ] || return 0
  kill "$SXS_XVFB_PID" 2>/dev/null || true
  wait "$SXS_XVFB_PID" 2>/dev/null || true
  SXS_XVFB_PID=
}

# The file that marks a folder as a prefix these scripts made, and so may
# delete again.
SXS_PREFIX_MARKER=.sxsmender-prefix

# The kind of the Wine prefix $1 as its system.reg names it ("win32",
# "win64"); empty when it names none.
sxs_prefix_arch() {
  sed -n 's/^#arch=//p' "$1/system.reg" 2>/dev/null | head -n 1
}

# A fresh Wine prefix of the kind $2 ("win32" or "win64") in $1 with a
# persistent wineserver; everything Wine starts is kept away from our
# standard streams. $1 may be missing, empty, or a prefix made here before
# (which is deleted first); any other folder, a user's own ~/.wine for one,
# is refused and left alone. Where wine64 is installed, wineboot makes a
# 64-bit prefix unless told otherwise, so the kind is always said, and the
# prefix's system.reg must name it ("#arch=win32"): a prefix of another kind
# is refused.
sxs_wine_boot() {
  local arch=$2
  if [ -e "$1" ] && [ ! -e "$1/$SXS_PREFIX_MARKER" ] && [ -n "$(ls -A "$1" 2>/dev/null)" ]; then
    sxs_log "refusing to use $1 as the Wine prefix: it exists and was not made by these" \
            "scripts (it has no $SXS_PREFIX_MARKER); choose another folder or remove it yourself"
    return 1
  fi
  export WINEPREFIX=$1 WINEARCH=$arch
  SXS_STARTED_PREFIX=$1
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  : >"$WINEPREFIX/$SXS_PREFIX_MARKER"
  sxs_log "booting $arch Wine prefix $WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1
  # The registry reaches system.reg when the boot's wineserver ends.
  wineserver -w </dev/null >/dev/null 2>&1
  local made
  made=$(sxs_prefix_arch "$WINEPREFIX")
  if [ "$made" != "$arch" ]; then
    sxs_log "the Wine prefix $WINEPREFIX was to be $arch, but its system.reg says" \
            "'#arch=$made': refused"
    return 1
  fi
  wineserver -p </dev/null >/dev/null 2>&1 &
  # Nothing opens a browser: the article address goes to a file instead.
  wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$SXS_ROOT/scripts/record-url.sh" /f \
    </dev/null >/dev/null 2>&1
  # The tool's home is XP: the prefix reports Windows XP to every program,
  # except where a test sets a program's own version (AppDefaults).
  wine reg add 'HKCU\Software\Wine' /v Version /d winxp /f </dev/null >/dev/null 2>&1
}

# The standard prefix of every script and test: 32-bit Windows.
sxs_wine_start() {
  sxs_wine_boot "$1" win32
}

# A 64-bit prefix, where 32-bit programs run under WoW64: for the WoW64
# tests alone.
sxs_wine64_start() {
  sxs_wine_boot "$1" win64
}

# Stops the wineserver of the prefix sxs_wine_start made, and no other.
sxs_wine_stop() {
  [ -n "${SXS_STARTED_PREFIX:-}" ] || return 0
  WINEPREFIX=$SXS_STARTED_PREFIX wineserver -k </dev/null >/dev/null 2>&1 || true
}
