#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application. When no background service
# answers on this computer, the stand-in service starts first with its sample sessions.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORVEL_BUILD_DIR:-$here/build}
bash "$here/scripts/setup.sh"
bash "$here/scripts/build.sh" quorvel-desktop $( [ -d "$here/tools/standin" ] && echo quorvel-standin )

standin_pid=
cleanup() { [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null || true; }
trap cleanup EXIT

standin=$build/tools/standin/quorvel-standin
if [ -x "$standin" ] && ! curl -fsS -m 1 http://127.0.0.1:7788/health >/dev/null 2>&1; then
  # The state folder keeps the stand-in's key and pairings, so the application's stored
  # pairing still fits it on the next run.
  "$standin" --ws-port 7788 --control-port 7789 --script "$here/tools/standin/sample-sessions.json" \
    --state-dir "${XDG_STATE_HOME:-$HOME/.local/state}/quorvel-standin" &
  standin_pid=$!
  sleep 0.5
fi

"$build/App/quorvel-desktop" "$@"
