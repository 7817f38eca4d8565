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
    *_x11_bench) bash tests/support/with-servers.sh x11 "$b" ;;
    *) QT_QPA_PLATFORM=offscreen "$b" ;;
  esac
done
[ "$found" = 1 ] || echo "no benchmarks built in $build/bench"
