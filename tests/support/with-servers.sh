#!/usr/bin/env bash
# Runs a command with private display and/or audio servers that exist only for it.
#   with-servers.sh x11|audio|both COMMAND [ARGS...]
# x11:   a private Xvfb (1920x1080x24) on a free display; DISPLAY is set and Qt uses xcb.
# audio: a private PulseAudio with one null sink, reached through PULSE_SERVER.
# The servers are stopped when the command ends; its exit code is returned.
set -u
what="$1"; shift

work=$(mktemp -d "${TMPDIR:-/tmp}/kv-servers.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

if [ "$what" = x11 ] || [ "$what" = both ]; then
  Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp -noreset 5>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  if [ ! -s "$work/display" ]; then echo "with-servers: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; fi
  export DISPLAY=":$(head -n1 "$work/display")"
  export QT_QPA_PLATFORM=xcb
fi

if [ "$what" = audio ] || [ "$what" = both ]; then
  mkdir -m 700 "$work/run" "$work/home"
  sock="$work/run/pulse.sock"
  HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no \
      --system=no --log-target=stderr --log-level=error \
      --load="module-null-sink sink_name=kv_null sink_properties=device.description=KelvaraNull" \
      --load="module-native-protocol-unix auth-anonymous=1 socket=$sock" \
      2>"$work/pulse.log" &
  pids+=($!)
  export PULSE_SERVER="unix:$sock"
  for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
  if ! pactl info >/dev/null 2>&1; then echo "with-servers: PulseAudio did not start" >&2; cat "$work/pulse.log" >&2; exit 1; fi
  export KV_PULSE_MONITOR="kv_null.monitor"
fi

"$@"
exit $?
