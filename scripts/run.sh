#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application. When no background service
# answers on this computer, the stand-in service starts first with its sample sessions.
# Stopping this script (Ctrl-C, SIGTERM, SIGHUP) stops the application and the stand-in with it.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORVEL_BUILD_DIR:-$here/build}
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" quorvel-desktop $( [ -d "$here/tools/standin" ] && echo quorvel-standin quorvel-voice-standin )

# The application always looks for the service on these ports of 127.0.0.1.
ws_port=7788
control_port=7789
# The voice providers' stand-in, started with the service's stand-in.
voice_port=7790
voice_control_port=7791

standin_pid=
voice_pid=
app_pid=
stop_children() {
  local pid
  for pid in $app_pid $voice_pid $standin_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $app_pid $voice_pid $standin_pid; do wait "$pid" 2>/dev/null || true; done
  app_pid= voice_pid= standin_pid=
}
trap stop_children EXIT
trap 'stop_children; trap - EXIT; exit 130' INT
trap 'stop_children; trap - EXIT; exit 143' TERM
trap 'stop_children; trap - EXIT; exit 129' HUP

healthy() { curl -fsS -m 1 --noproxy "*" "http://127.0.0.1:$ws_port/health" >/dev/null 2>&1; }

standin=$build/tools/standin/quorvel-standin
voice_standin=$build/tools/voicestandin/quorvel-voice-standin
if [ -x "$standin" ] && ! healthy; then
  # The state folder keeps the stand-in's key and pairings, so the application's stored
  # pairing still fits it on the next run.
  state=${XDG_STATE_HOME:-$HOME/.local/state}/quorvel-standin
  mkdir -p "$state"
  # The typed command-center thread, answered by the stand-in's scripted agent.
  voice_args=(--with talk)
  if [ -x "$voice_standin" ]; then
    # Voice with no provider key: the stand-in keeps a sample OpenAI key and mints tokens
    # that only the voice stand-in takes, with the secret both share.
    key=$state/voice-openai.key
    [ -e "$key" ] || (umask 077 && echo "sk-standin-sample" > "$key")
    voice_args+=(--with voice --voice-secret "$state/voice-secret")
  fi
  "$standin" --ws-port "$ws_port" --control-port "$control_port" \
    --script "$here/tools/standin/sample-sessions.json" \
    --state-dir "$state" "${voice_args[@]}" &
  standin_pid=$!
  # Wait until it answers, so that the application finds it on its first look.
  for _ in $(seq 100); do
    healthy && break
    if ! kill -0 "$standin_pid" 2>/dev/null; then
      wait "$standin_pid" 2>/dev/null || true
      standin_pid=
      echo "The stand-in service did not start (are ports $ws_port and $control_port free?)." >&2
      break
    fi
    sleep 0.1
  done
fi

if [ -n "$standin_pid" ] && [ -x "$voice_standin" ]; then
  for _ in $(seq 50); do [ -e "$state/voice-secret" ] && break; sleep 0.1; done
  "$voice_standin" --port "$voice_port" --control-port "$voice_control_port" --token-secret "$state/voice-secret" &
  voice_pid=$!
  export QUORVEL_VOICE_ENDPOINT_BASE="ws://127.0.0.1:$voice_port"
fi

# In the background and waited for, so that a signal to this script reaches the traps at once.
"$build/App/quorvel-desktop" "$@" &
app_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=
exit "$status"
