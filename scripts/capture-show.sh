#!/usr/bin/env bash
# Runs the show once per sample on the current X display and saves two frames of
# each, half a second apart, as <frames>/<sample>-1.png and -2.png; then reports
# how many pixels changed between them (the water moving). A sample counts as shown
# only when its two frames differ and the show put up no message box; the script
# names every sample that failed and then exits with 1.
#   usage: capture-show.sh SCREENSAVER FRAMES_DIR WORK_DIR
# The show reads its settings from a private Windows folder (WORK_DIR): the user's
# own settings are left as they are. KV_PROGRAM_FILES_DIR must name the installed
# maker folders.
set -euo pipefail

scr="$1"
frames="$2"
work="$3"
settle="${KV_CAPTURE_SETTLE:-3}"

rm -rf "$work"
mkdir -p "$frames"
mkdir -p "$work"
export KV_WINDOWS_DIR="$work"
"$scr" /INSTALL

# The playlist in seeding order, without the "=" of each line.
mapfile -t samples < <(awk '
  { sub(/\r$/, "") }
  /^\[/ { insec = (toupper($0) == "[CATALOG]"); next }
  insec && index($0, "=") { print substr($0, 1, index($0, "=") - 1) }' "$work/Kelvara.ini")

show_pid=""
stop_show() {
  if [ -n "$show_pid" ]; then
    kill "$show_pid" 2>/dev/null || true
    wait "$show_pid" 2>/dev/null || true
    show_pid=""
  fi
}
trap stop_show EXIT

# True when a window of the show is a dialog (a message box) rather than the show.
box_shown() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$show_pid" 2>/dev/null); do
    if xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_DIALOG'; then
      return 0
    fi
  done
  return 1
}

saved=()
failed=()
for sample in "${samples[@]}"; do
  name="$(basename "$sample" .kvp)"
  # One picture, shown alone: playlist mode off, RUN names it.
  {
    printf '[CATALOG]\r\n%s=\r\n' "$sample"
    printf '[CONFIG]\r\nRANDOM=0\r\nRUN=%s\r\nTRANSITION EFFECT=0\r\n' "$sample"
  } >"$work/Kelvara.ini"
  "$scr" /S >"$work/$name.log" 2>&1 &
  show_pid=$!
  up=""
  for _ in $(seq 1 100); do
    if xdotool search --onlyvisible --pid "$show_pid" >/dev/null 2>&1; then up=1; break; fi
    if ! kill -0 "$show_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if [ -z "$up" ]; then
    echo "capture: $name: the show did not come up" >&2
    cat "$work/$name.log" >&2 || true
    stop_show
    failed+=("$name")
    continue
  fi
  sleep "$settle"
  import -window root "$frames/$name-1.png"
  # the second frame half a second later; should the show have been busy (no new
  # frame yet), look again a little later
  for _ in 1 2 3; do
    sleep 0.5
    import -window root "$frames/$name-2.png"
    changed="$(compare -metric AE "$frames/$name-1.png" "$frames/$name-2.png" null: 2>&1 || true)"
    [ "$changed" != "0" ] && break
  done
  box=""
  if box_shown; then box=1; fi
  running=1
  if ! kill -0 "$show_pid" 2>/dev/null; then running=""; fi
  stop_show
  echo "capture: $name: $frames/$name-1.png, $frames/$name-2.png ($changed pixels differ)"
  if [ -n "$box" ]; then
    echo "capture: $name: the show put up a message box" >&2
    cat "$work/$name.log" >&2 || true
    failed+=("$name")
  elif [ -z "$running" ]; then
    echo "capture: $name: the show ended by itself" >&2
    cat "$work/$name.log" >&2 || true
    failed+=("$name")
  elif ! awk -v c="$changed" 'BEGIN { exit !(c + 0 > 0) }'; then
    echo "capture: $name: the two frames do not differ (${changed:-no comparison})" >&2
    failed+=("$name")
  else
    saved+=("$name")
  fi
done

echo "capture: ${#saved[@]} of ${#samples[@]} samples shown; frames in $frames"
if [ ${#samples[@]} -eq 0 ]; then
  echo "capture: the playlist holds no sample" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "capture: failed: ${failed[*]}" >&2
  exit 1
fi
