#!/usr/bin/env bash
# `make run`: lays the suite out as its setup would (install-local.sh), then starts
# the screensaver show. With a display it runs there until a key or the mouse ends
# it. Without one it runs under a private X server: each sample is shown in turn
# and two frames of it, half a second apart, are saved as PNG files in
# <build>/frames, so the run shows what it shows; a sample that was not shown
# (frames alike, a message box, the show gone) is named and the run fails.
#   usage: run.sh [BUILD_DIR]        (default: build)
#   KV_HEADLESS=1 forces the frame capture even when a display is present.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${1:-build}"

bash "$here/install-local.sh" "$build"
build="$(cd "$build" && pwd)"
# shellcheck source=scripts/kv-folders.sh
source "$here/kv-folders.sh"
export KV_WINDOWS_DIR="$windows" KV_PROGRAM_FILES_DIR="$programs"

if [ -n "${DISPLAY:-}" ] && [ -z "${KV_HEADLESS:-}" ]; then
  echo "run: starting the show; press a key or click to end it"
  exec "$windows/kelvara.scr" /S
fi

echo "run: no display; showing the samples on a private X server and saving frames"
frames="$build/frames"
rm -rf "$frames"
mkdir -p "$frames"
servers=x11
if command -v pulseaudio >/dev/null 2>&1; then servers=both; fi
"$root/tests/support/with-servers.sh" "$servers" \
  bash "$here/capture-show.sh" "$windows/kelvara.scr" "$frames" "$build/run-windows"
