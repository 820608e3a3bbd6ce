#!/usr/bin/env bash
# Installs what is missing, builds sxsmender.exe and runs it under Wine in a
# demo prefix whose side-by-side store holds a few broken MSXML 4 entries.
# It prints what it laid and broke in the store, one line per change, before
# the run; after it the exit code with its meaning, the run's "Result:"
# entry, whether the message box showed, the whole log, what its entries
# mean (each Error entry labelled as found and then mended, or not), one
# line per row saying what the run did to it, and the store. Where there is
# a display, the tool's message box shows and waits for a click.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

sxs_install
sxs_build_product

# The demo's own prefix, made again at every run. SXS_DEMO_PREFIX chooses
# another folder; one that exists and was not made here is refused.
prefix=${SXS_DEMO_PREFIX:-$SXS_TMP/sxsmender-demo}
trap sxs_wine_stop EXIT
sxs_wine_start "$prefix" || { echo "Set SXS_DEMO_PREFIX to a folder that does not exist yet." >&2; exit 1; }

store=$WINEPREFIX/drive_c/windows/winsxs
manifests=$store/manifests
assembly() { sed -n "$1p" <<'ROWS'
x86_Microsoft.MSXML2_6bd6b9abf345378f_4.0.2.0_x-ww_702998db msxml4.dll 128
x86_Microsoft.MSXML2R_6bd6b9abf345378f_4.0.2.0_x-ww_e6d36d6b msxml4r.dll 129
x86_Microsoft.MSXML2_6bd6b9abf345378f_4.1.0.0_x-ww_b319d8da msxml4.dll 130
x86_Microsoft.MSXML2R_6bd6b9abf345378f_4.1.0.0_x-ww_29c3ad6a msxml4r.dll 131
x86_Microsoft.MSXML2_6bd6b9abf345378f_4.20.9818.0_x-ww_8ff50c5d msxml4.dll 132
x86_Microsoft.MSXML2_6bd6b9abf345378f_4.20.9821.0_x-ww_bb097095 msxml4.dll 133
ROWS
}

sxs_log "filling the demo store"
echo "The demo store before the run (C:\windows\WinSxS):"
for row in 1 2 3 4 6; do
  read -r dir dll id < <(assembly $row)
  mkdir -p "$store/$dir"
  printf 'MZ stand-in' > "$store/$dir/$dll"
  cp "$SXS_ROOT/app/Manifest$id.manifest" "$manifests/$dir.Manifest"
  echo "  laid:    $dir\\$dll (a stand-in) and its correct manifest"
done
read -r dir _ _ < <(assembly 1); rm "$manifests/$dir.Manifest"
echo "  removed: Manifests\\$dir.Manifest (its DLL is there)"
read -r dir _ _ < <(assembly 3); printf 'corrupt' > "$manifests/$dir.Manifest"
echo "  damaged: Manifests\\$dir.Manifest (7 bytes of 'corrupt', a critical MSXML 4.0 SP1 one)"
read -r dir _ id < <(assembly 5)
cp "$SXS_ROOT/app/Manifest$id.manifest" "$manifests/$dir.Manifest"
echo "  left:    Manifests\\$dir.Manifest (its DLL is not installed)"
printf 'catalog' > "$manifests/$dir.cat"
echo "  left:    Manifests\\$dir.cat (its DLL is not installed)"
echo

# What a row's manifest or catalog holds: its SHA-256, or "none".
held() { if [ -e "$1" ]; then sha256sum <"$1" | cut -c1-64; else echo none; fi; }
declare -A before
for row in 1 2 3 4 5 6; do
  read -r dir _ _ < <(assembly $row)
  before[$row.Manifest]=$(held "$manifests/$dir.Manifest")
  before[$row.cat]=$(held "$manifests/$dir.cat")
done

sxs_log "switching logging on"
wine reg add 'HKLM\Software\Quorvant\Logging' /v Enabled /t REG_DWORD /d 1 /f </dev/null >/dev/null 2>&1
wine reg add 'HKLM\Software\Quorvant\Logging\sxsmender.exe\Columns' /v 1 /d DateTime /f </dev/null >/dev/null 2>&1
for n in 2:Severity 3:Category 4:SourceLine 5:Message; do
  wine reg add 'HKLM\Software\Quorvant\Logging\sxsmender.exe\Columns' /v "${n%%:*}" /d "${n#*:}" /f \
    </dev/null >/dev/null 2>&1
done

mkdir -p "$WINEPREFIX/drive_c/SxsMender"
cp "$SXS_BUILD/product/app/sxsmender.exe" "$WINEPREFIX/drive_c/SxsMender/"
sxs_log "running C:\\SxsMender\\sxsmender.exe"
set +e
wine 'C:\SxsMender\sxsmender.exe' </dev/null
code=$?
set -e

# The outcome text the tool shows for an exit code, from its message table
# (the insert of the support article's address left out).
meaning() {
  local id
  case $1 in
    0) id=102 ;; 1) id=103 ;; 2) id=104 ;; 3) id=106 ;; 10) id=101 ;; *) id=105 ;;
  esac
  awk -v id="MessageId=$id" '
    { sub(/\r$/, "") }
    $0 == id { found = 1; next }
    found && /^Language=/ { text = 1; next }
    text && $0 == "." { exit }
    text { printf "%s%s", sep, $0; sep = " " }' "$SXS_ROOT/app/Messages.mc" |
    sed 's/%0$//; s/visit %1 for/visit the support article for/'
}
log=$WINEPREFIX/drive_c/SxsMender/sxsmender.log

echo
echo "Exit code: $code - $(meaning "$code")"
echo "The run's result entry: $(grep -m 1 -o 'Result: .*' "$log" 2>/dev/null | tr -d '\r' || echo '(no log)')"
if grep -q $'\tSxsMender\t424\t' "$log" 2>/dev/null; then
  echo "The message box: not shown, as no one can see this window station (SxsMender 424)."
elif [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "The message box: skipped, as there is no display (DISPLAY is not set): Wine had nowhere to show it" \
       "and it returned at once. With a display it shows the outcome and waits for a click."
else
  echo "The message box: shown on the display ${DISPLAY:-${WAYLAND_DISPLAY:-}}; the run ended when it was closed."
fi
echo
echo "Log (C:\\SxsMender\\sxsmender.log):"
cat "$log" 2>/dev/null || echo "(no log)"
echo

# The log's columns: DateTime, Severity, Category, SourceLine, Message. An
# Error entry of a row is what the run found there; the rewrite (265) or
# deletion (293 manifest, 317 catalog) that follows it in that row mended it.
echo "Reading the log:"
tr -d '\r' <"$log" 2>/dev/null | awk -F'\t' '
  function unmended(  i) {
    for (i = 1; i <= n; i++) print "  " pending[i] ": found, and not mended (see the entries after it)."
    n = 0
  }
  $3 == "SxsMender" && $4 == 119 {
    print "  SxsMender 119 \"" $5 "\": not a fault; nonzero means Windows XP (5.1) or later, so the run" \
          " goes on to the store (0 would mean older Windows and exit code 10)."
  }
  $3 == "SxsMender" && $4 == 157 { unmended() }
  $2 == "Error" { pending[++n] = "Error " $3 " " $4 " \"" $5 "\""; next }
  $3 == "SxsMender" && ($4 == 265 || $4 == 293 || $4 == 317) {
    how = $4 == 265 ? "the manifest was rewritten" : $4 == 293 ? "the manifest was deleted" : "the catalog was deleted"
    for (i = 1; i <= n; i++) print "  " pending[i] ": found, then mended: " how " (SxsMender " $4 ")."
    n = 0
  }
  END { unmended() }'
echo

# What the run did to each row, from the store before and after it.
echo "What the run did to each row:"
for row in 1 2 3 4 5 6; do
  read -r dir dll id < <(assembly $row)
  done_to=()
  for kind in Manifest cat; do
    what=manifest; [ $kind = cat ] && what=catalog
    was=${before[$row.$kind]}
    now=$(held "$manifests/$dir.$kind")
    if [ "$was" = none ] && [ "$now" = none ]; then
      [ $kind = Manifest ] && done_to+=("no manifest, none written")
    elif [ "$was" = "$now" ]; then
      done_to+=("$what left as it was")
    elif [ "$now" = none ]; then
      done_to+=("$what deleted")
    elif [ "$now" = "$(held "$SXS_ROOT/app/Manifest$id.manifest")" ]; then
      if [ "$was" = none ]; then done_to+=("manifest rewritten (it was missing)")
      else done_to+=("manifest rewritten (it differed from the built-in copy)"); fi
    else
      done_to+=("$what changed, but not into the built-in copy")
    fi
  done
  installed="DLL installed"; [ -e "$store/$dir/$dll" ] || installed="DLL not installed"
  line=$(IFS=,; echo "${done_to[*]}")
  echo "  $dir, $installed: ${line//,/, }"
done
echo
echo "MSXML 4 manifests in the store afterwards:"
(cd "$manifests" && ls -l *MSXML2* 2>/dev/null) || true
