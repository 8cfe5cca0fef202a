#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application. When no background service
# answers on this computer, the stand-in service starts first with its sample sessions.
# Stopping this script (Ctrl-C, SIGTERM, SIGHUP) stops the application and the stand-in with it.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORVEL_BUILD_DIR:-$here/build}
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" quorvel-desktop $( [ -d "$here/tools/standin" ] && echo quorvel-standin )

# The application always looks for the service on these ports of 127.0.0.1.
ws_port=7788
control_port=7789

standin_pid=
app_pid=
stop_children() {
  local pid
  for pid in $app_pid $standin_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $app_pid $standin_pid; do wait "$pid" 2>/dev/null || true; done
  app_pid= standin_pid=
}
trap stop_children EXIT
trap 'stop_children; trap - EXIT; exit 130' INT
trap 'stop_children; trap - EXIT; exit 143' TERM
trap 'stop_children; trap - EXIT; exit 129' HUP

healthy() { curl -fsS -m 1 --noproxy "*" "http://127.0.0.1:$ws_port/health" >/dev/null 2>&1; }

standin=$build/tools/standin/quorvel-standin
if [ -x "$standin" ] && ! healthy; then
  # The state folder keeps the stand-in's key and pairings, so the application's stored
  # pairing still fits it on the next run.
  "$standin" --ws-port "$ws_port" --control-port "$control_port" \
    --script "$here/tools/standin/sample-sessions.json" \
    --state-dir "${XDG_STATE_HOME:-$HOME/.local/state}/quorvel-standin" &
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

# In the background and waited for, so that a signal to this script reaches the traps at once.
"$build/App/quorvel-desktop" "$@" &
app_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=
exit "$status"
