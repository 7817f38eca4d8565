#!/usr/bin/env bash
# Runs every benchmark program of a build: bash scripts/bench.sh <build dir>
set -euo pipefail
build="${1:-build}"
found=0
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  case "$(basename "$b")" in
    # The X benchmarks also play sound when an audio server can be started.
    *_x11_bench)
      servers=x11
      if command -v pulseaudio >/dev/null 2>&1; then servers=both; fi
      bash tests/support/with-servers.sh "$servers" "$b" ;;
    *) QT_QPA_PLATFORM=offscreen "$b" ;;
  esac
done
[ "$found" = 1 ] || echo "no benchmarks built in $build/bench"
